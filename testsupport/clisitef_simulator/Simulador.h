#pragma once
// The CliSiTef simulator's engine: the scenario named by
// KESTRO_CLISITEF_CENARIO, the state file that outlives the caller
// (transactions awaiting confirmation, scripts already used) and the call
// log. The exported functions (FuncoesCliSiTef.cpp) are thin C wrappers
// over it. Every entry point holds one lock: the library keeps one dialogue.
#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace KestroSimuladorCliSiTef {

// What a ContinuaFuncaoSiTefInterativo call hands back.
struct TTrocaApresentada {
    int Comando = 0;
    int Campo = 0;
    int Minimo = 0;
    int Maximo = 0;
    QByteArray Texto; // CP1252
};

// The system's 8-bit page (CP1252), both ways.
QByteArray ParaCP1252(const QString& texto);
QString DeCP1252(const QByteArray& bytes);

int Configurar(const QByteArray& endereco, const QByteArray& loja, const QByteArray& terminal, int configuraResultado,
               const QByteArray& parametros);
int Iniciar(int funcao, const QByteArray& valor, const QByteArray& documento, const QByteArray& data,
            const QByteArray& hora, const QByteArray& operador, const QByteArray& parametros);
int Continuar(const QByteArray& resposta, int tamanho, int navegacao, TTrocaApresentada& saida);
void Finalizar(int confirma, const QByteArray& documento, const QByteArray& data, const QByteArray& hora,
               const QByteArray& parametros);
int QuantidadePendentes(const QByteArray& data, const QByteArray& documento);

// The scenario's section `secao` (pinpad, versao, codigo_barras, direto), loaded when needed.
QJsonObject Secao(const QString& secao);
// One line of the call log: {"pid", "funcao", "argumentos", "saidas", "retorno"}.
void RegistrarChamada(const char* funcao, const QJsonObject& argumentos, const QJsonObject& saidas,
                      const QJsonValue& retorno);

} // namespace KestroSimuladorCliSiTef
