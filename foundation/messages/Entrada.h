#pragma once
// Configuration of an input request and the check of the typed value.
#include <QString>
#include <QStringList>
#include <functional>

namespace Kestro::Mensagens {

enum TTipoEntrada : int { teTexto, teInteiro, teQuantidade, teValor, tePercentual, teData, teJustificativa, teSelecao };

struct TEntradaMensagem {
    TTipoEntrada Tipo = teTexto;
    QString Titulo;
    QString Instrucao;
    QString ValorInicial;
    bool Obrigatorio = true;
    int TamanhoMinimo = 0;
    int TamanhoMaximo = 4096;
    int CasasDecimais = 3;
    double Minimo = -1e15;
    double Maximo = 1e15;
    QStringList Opcoes;
    int IndiceInicial = -1;
    // Extra check by the caller: an empty result accepts the value.
    std::function<QString(const QString&)> ValidarTexto;

    // Defaults of the kind (integer, money and percentage bounds and decimals).
    static TEntradaMensagem Criar(TTipoEntrada tipo, const QString& titulo, const QString& instrucao);
    // Raises EArgumentException "Limites de entrada invalidos." / "Informe as opcoes de selecao.".
    void ValidarConfiguracao() const;
    // True when the value (or the chosen index) is accepted; else false with the
    // text to show in erro. Numbers and dates follow the regional settings.
    // An exception raised by ValidarTexto leaves this function.
    bool ValidarValor(const QString& texto, int indice, QString& erro) const;
    // Like ValidarValor, but an exception of ValidarTexto becomes the error text,
    // so an input window can show it in its field instead of closing.
    bool ValidarValorSemExcecao(const QString& texto, int indice, QString& erro) const;
};

} // namespace Kestro::Mensagens
