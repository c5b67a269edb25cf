// The sixteen functions of the CliSiTef library, with C linkage, over the
// simulator's engine. Built three times: complete, without
// IniciaFuncaoSiTefInterativo (KESTRO_CLISITEF_SEM_INICIA) and without
// KeepAlivePinPad (KESTRO_CLISITEF_SEM_KEEPALIVE).
#include <QJsonObject>
#include <QString>
#include <cstring>

#include "testsupport/clisitef_simulator/Simulador.h"

// C linkage keeps the plain function names, by which a program that loads the library at run time
// looks them up. The visibility attribute keeps them exported even when the build hides symbols by
// default.
#define EXPORTAR extern "C" __attribute__((visibility("default")))

using namespace KestroSimuladorCliSiTef;

namespace {

// Decodes an argument for the JSON log, while Bytes hands the engine the same argument undecoded.
// Both accept a null pointer and give an empty value.
QString Texto(const char* s) { return s ? DeCP1252(QByteArray(s)) : QString(); }
QByteArray Bytes(const char* s) { return s ? QByteArray(s) : QByteArray(); }

// Copies the text, cut to `tamanho` - 1 bytes, with its terminating zero.
void Copiar(char* destino, int tamanho, const QByteArray& texto) {
    // A null destination or a size without room for the terminating zero writes nothing.
    if (!destino || tamanho <= 0) return;
    // With tamanho 5, "ABCDEFG" becomes "ABCD" plus the zero. Bytes of the destination after the
    // zero keep their old content.
    const auto n = static_cast<size_t>(std::min<qsizetype>(texto.size(), tamanho - 1));
    std::memcpy(destino, texto.constData(), n);
    destino[n] = '\0';
}

// Serves both presence functions, so one scenario key decides their answer and nome alone tells
// them apart in the log. A missing or non-boolean presente counts as present.
int Presenca(const char* nome) {
    const int r = Secao(QStringLiteral("pinpad")).value(QStringLiteral("presente")).toBool(true) ? 1 : 0;
    RegistrarChamada(nome, {}, {}, r);
    return r;
}

} // namespace

// The engine gets the raw bytes and decides the result. The call is logged afterwards, so that its
// line can carry the return value, also when the engine refuses the configuration.
EXPORTAR int ConfiguraIntSiTefInterativoEx(const char* endereco, const char* loja, const char* terminal,
                                           short configuraResultado, const char* parametros) {
    const int r = Configurar(Bytes(endereco), Bytes(loja), Bytes(terminal), configuraResultado, Bytes(parametros));
    RegistrarChamada("ConfiguraIntSiTefInterativoEx",
                     {{QStringLiteral("endereco"), Texto(endereco)},
                      {QStringLiteral("loja"), Texto(loja)},
                      {QStringLiteral("terminal"), Texto(terminal)},
                      {QStringLiteral("configuraResultado"), configuraResultado},
                      {QStringLiteral("parametros"), Texto(parametros)}},
                     {}, r);
    return r;
}

#ifndef KESTRO_CLISITEF_SEM_INICIA
// Opens an operation in the engine, which ContinuaFuncaoSiTefInterativo then advances one exchange
// at a time. The coupon number is logged as documento, the key also used by the other functions
// that take one.
EXPORTAR int IniciaFuncaoSiTefInterativo(int funcao, const char* valor, const char* cupom, const char* data,
                                         const char* hora, const char* operador, const char* parametros) {
    const int r =
        Iniciar(funcao, Bytes(valor), Bytes(cupom), Bytes(data), Bytes(hora), Bytes(operador), Bytes(parametros));
    RegistrarChamada("IniciaFuncaoSiTefInterativo",
                     {{QStringLiteral("funcao"), funcao},
                      {QStringLiteral("valor"), Texto(valor)},
                      {QStringLiteral("documento"), Texto(cupom)},
                      {QStringLiteral("data"), Texto(data)},
                      {QStringLiteral("hora"), Texto(hora)},
                      {QStringLiteral("operador"), Texto(operador)},
                      {QStringLiteral("parametros"), Texto(parametros)}},
                     {}, r);
    return r;
}
#endif

EXPORTAR int ContinuaFuncaoSiTefInterativo(int* proximoComando, int* tipoCampo, short* tamanhoMinimo,
                                           short* tamanhoMaximo, char* buffer, int tamanhoBuffer,
                                           int continuaNavegacao) {
    // buffer carries the reply in and the next text out, so the reply is copied before anything is
    // written. The length is bounded by tamanhoBuffer because the caller's buffer may hold no
    // zero; a negative size counts as 0.
    const QByteArray resposta =
        buffer ? QByteArray(buffer,
                            static_cast<qsizetype>(qstrnlen(buffer, static_cast<unsigned>(std::max(tamanhoBuffer, 0)))))
               : QByteArray();
    TTrocaApresentada troca;
    // Advances the script by one exchange: the engine receives the reply to the previous one and
    // fills troca with the next command, field, limits and text.
    const int r = Continuar(resposta, tamanhoBuffer, continuaNavegacao, troca);
    // Each output pointer is optional; a null one is skipped, and its value still appears in the
    // log.
    if (proximoComando) *proximoComando = troca.Comando;
    if (tipoCampo) *tipoCampo = troca.Campo;
    if (tamanhoMinimo) *tamanhoMinimo = static_cast<short>(troca.Minimo);
    if (tamanhoMaximo) *tamanhoMaximo = static_cast<short>(troca.Maximo);
    // The caller receives the text cut to its buffer, while the log line below keeps it whole. A
    // difference between the two means that the buffer was too short.
    Copiar(buffer, tamanhoBuffer, troca.Texto);
    RegistrarChamada("ContinuaFuncaoSiTefInterativo",
                     {{QStringLiteral("buffer"), DeCP1252(resposta)},
                      {QStringLiteral("tamanho"), tamanhoBuffer},
                      {QStringLiteral("navegacao"), continuaNavegacao}},
                     {{QStringLiteral("comando"), troca.Comando},
                      {QStringLiteral("campo"), troca.Campo},
                      {QStringLiteral("minimo"), troca.Minimo},
                      {QStringLiteral("maximo"), troca.Maximo},
                      {QStringLiteral("buffer"), DeCP1252(troca.Texto)}},
                     r);
    return r;
}

EXPORTAR void FinalizaFuncaoSiTefInterativo(short confirma, const char* cupom, const char* data, const char* hora,
                                            const char* parametros) {
    // Logged before the engine acts, unlike the other calls, which is possible because there is no
    // result to wait for. The null JSON value stands for the void return, and Confirmacoes of the
    // test environment reads confirma from this line.
    RegistrarChamada("FinalizaFuncaoSiTefInterativo",
                     {{QStringLiteral("confirma"), confirma},
                      {QStringLiteral("documento"), Texto(cupom)},
                      {QStringLiteral("data"), Texto(data)},
                      {QStringLiteral("hora"), Texto(hora)},
                      {QStringLiteral("parametros"), Texto(parametros)}},
                     {}, QJsonValue());
    Finalizar(confirma, Bytes(cupom), Bytes(data), Bytes(hora), Bytes(parametros));
}

EXPORTAR int EscreveMensagemPinPad(const char* mensagem) {
    // Both message functions read the same key, so a scenario cannot give them different results.
    // Without the key they return 0.
    const int r = Secao(QStringLiteral("pinpad")).value(QStringLiteral("retorno_mensagem")).toInt(0);
    RegistrarChamada("EscreveMensagemPinPad", {{QStringLiteral("mensagem"), Texto(mensagem)}}, {}, r);
    return r;
}

EXPORTAR int EscreveMensagemPermanentePinPad(const char* mensagem) {
    const int r = Secao(QStringLiteral("pinpad")).value(QStringLiteral("retorno_mensagem")).toInt(0);
    RegistrarChamada("EscreveMensagemPermanentePinPad", {{QStringLiteral("mensagem"), Texto(mensagem)}}, {}, r);
    return r;
}

EXPORTAR int ObtemQuantidadeTransacoesPendentes(const char* data, const char* cupom) {
    // The count comes from the engine's own transactions for this date and coupon, not from a
    // fixed value in the scenario.
    const int r = QuantidadePendentes(Bytes(data), Bytes(cupom));
    RegistrarChamada("ObtemQuantidadeTransacoesPendentes",
                     {{QStringLiteral("data"), Texto(data)}, {QStringLiteral("documento"), Texto(cupom)}}, {}, r);
    return r;
}

EXPORTAR int ValidaCampoCodigoEmBarras(const char* dados, short* tipo) {
    // The bar code itself is not examined: the scenario alone sets the result and the type, and
    // dados is just logged.
    const QJsonObject s = Secao(QStringLiteral("codigo_barras"));
    const int r = s.value(QStringLiteral("retorno")).toInt(0);
    const int t = s.value(QStringLiteral("tipo")).toInt(0);
    // The type is handed over whatever the result is, so a scenario can combine an error return
    // with a type.
    if (tipo) *tipo = static_cast<short>(t);
    RegistrarChamada("ValidaCampoCodigoEmBarras", {{QStringLiteral("dados"), Texto(dados)}},
                     {{QStringLiteral("tipo"), t}}, r);
    return r;
}

EXPORTAR int EnviaRecebeSiTefDireto(short redeDestino, short funcaoSiTef, short offsetCartao, const char* dadosTx,
                                    short tamanhoDadosTx, char* dadosRx, short tamanhoMaximoRx, short* codigoResposta,
                                    short tempoEsperaRx, const char* cupom, const char* data, const char* hora,
                                    const char* operador, short tipoTransacao) {
    const QJsonObject s = Secao(QStringLiteral("direto"));
    // Cut here, before Copiar, because the size of what fits is also the default return value.
    // With tamanhoMaximoRx 10, a 12-byte answer is cut to 9 bytes and the function returns 9; a
    // size of 0 or less gives an empty answer.
    const QByteArray resposta =
        ParaCP1252(s.value(QStringLiteral("resposta")).toString()).left(std::max(tamanhoMaximoRx - 1, 0));
    Copiar(dadosRx, tamanhoMaximoRx, resposta);
    const int codigo = s.value(QStringLiteral("codigo_resposta")).toInt(0);
    if (codigoResposta) *codigoResposta = static_cast<short>(codigo);
    // Testing for the key lets a scenario return 0 on purpose; a plain default could not depend on
    // whether the key is there.
    const int r = s.contains(QStringLiteral("retorno")) ? s.value(QStringLiteral("retorno")).toInt()
                                                        : static_cast<int>(resposta.size());
    // dadosTx is logged up to its first zero byte, whereas tamanhoDados is the length the caller
    // declared, so the two may differ for binary data.
    RegistrarChamada("EnviaRecebeSiTefDireto",
                     {{QStringLiteral("rede"), redeDestino},
                      {QStringLiteral("funcao"), funcaoSiTef},
                      {QStringLiteral("offsetCartao"), offsetCartao},
                      {QStringLiteral("dados"), Texto(dadosTx)},
                      {QStringLiteral("tamanhoDados"), tamanhoDadosTx},
                      {QStringLiteral("tamanhoMaximo"), tamanhoMaximoRx},
                      {QStringLiteral("tempoEspera"), tempoEsperaRx},
                      {QStringLiteral("documento"), Texto(cupom)},
                      {QStringLiteral("data"), Texto(data)},
                      {QStringLiteral("hora"), Texto(hora)},
                      {QStringLiteral("operador"), Texto(operador)},
                      {QStringLiteral("tipoTransacao"), tipoTransacao}},
                     {{QStringLiteral("resposta"), DeCP1252(resposta)}, {QStringLiteral("codigoResposta"), codigo}}, r);
    return r;
}

// Differs from KeepAlivePinPad just in the logged name; the pinpad's presente key drives both.
EXPORTAR int VerificaPresencaPinPad() { return Presenca("VerificaPresencaPinPad"); }

#ifndef KESTRO_CLISITEF_SEM_KEEPALIVE
// Left out of one build, so that a test can load a library in which this symbol cannot be found.
EXPORTAR int KeepAlivePinPad() { return Presenca("KeepAlivePinPad"); }
#endif

EXPORTAR int ObtemVersao(char* versaoCliSiTef, char* versaoCliSiTefI) {
    const QJsonObject s = Secao(QStringLiteral("versao"));
    const int r = s.value(QStringLiteral("retorno")).toInt(0);
    const QString v1 = s.value(QStringLiteral("clisitef")).toString(QStringLiteral("7.0.117.9 SIMULADOR"));
    const QString v2 = s.value(QStringLiteral("clisitefi")).toString(QStringLiteral("7.0.117.9 SIMULADOR"));
    // The function receives no buffer sizes, so the limit is fixed here: each caller's buffer must
    // hold 64 bytes, at most 63 of text and the zero. A null pointer is skipped.
    Copiar(versaoCliSiTef, 64, ParaCP1252(v1));
    Copiar(versaoCliSiTefI, 64, ParaCP1252(v2));
    RegistrarChamada("ObtemVersao", {}, {{QStringLiteral("clisitef"), v1}, {QStringLiteral("clisitefi"), v2}}, r);
    return r;
}

EXPORTAR int ObtemDadoPinPadDiretoEx(const char* chaveAcesso, const char* identificador, const char* entrada,
                                     char* saida) {
    // The values sit one level deeper than the other pinpad keys, in a dado_direto object. Without
    // it the result is 0 and the output an empty string.
    const QJsonObject s = Secao(QStringLiteral("pinpad")).value(QStringLiteral("dado_direto")).toObject();
    const int r = s.value(QStringLiteral("retorno")).toInt(0);
    const QString dado = s.value(QStringLiteral("saida")).toString();
    // At most 22 bytes and the zero are written, so saida must have room for 23. The log keeps the
    // uncut value.
    Copiar(saida, 23, ParaCP1252(dado));
    RegistrarChamada("ObtemDadoPinPadDiretoEx",
                     {{QStringLiteral("chave"), Texto(chaveAcesso)},
                      {QStringLiteral("identificador"), Texto(identificador)},
                      {QStringLiteral("entrada"), Texto(entrada)}},
                     {{QStringLiteral("saida"), dado}}, r);
    return r;
}

EXPORTAR int LeDigitoPinPad(const char* mensagem, char* digito) {
    const QJsonObject s = Secao(QStringLiteral("pinpad"));
    const int r = s.value(QStringLiteral("retorno_digito")).toInt(0);
    const QString lido = s.value(QStringLiteral("digito")).toString(QStringLiteral("1"));
    // Room for one character and the zero. A scenario digit of "12" reaches the caller as "1" but
    // is logged as "12".
    Copiar(digito, 2, ParaCP1252(lido));
    RegistrarChamada("LeDigitoPinPad", {{QStringLiteral("mensagem"), Texto(mensagem)}},
                     {{QStringLiteral("digito"), lido}}, r);
    return r;
}

EXPORTAR int LeSimNaoPinPad(const char* mensagem) {
    // The answer is the return value itself, so a scenario may also put an error code here.
    // Without the key the function returns 1.
    const int r = Secao(QStringLiteral("pinpad")).value(QStringLiteral("sim_nao")).toInt(1);
    RegistrarChamada("LeSimNaoPinPad", {{QStringLiteral("mensagem"), Texto(mensagem)}}, {}, r);
    return r;
}

EXPORTAR int ObtemInformacoesPinPad(char* informacoes) {
    const QJsonObject s = Secao(QStringLiteral("pinpad"));
    const int r = s.value(QStringLiteral("retorno_informacoes")).toInt(0);
    const QString texto = s.value(QStringLiteral("informacoes")).toString(QStringLiteral("SIMULADOR PINPAD"));
    // The caller's buffer must hold 1025 bytes, since no size is passed in. The text is written
    // even when retorno_informacoes sets an error, so a caller has to check the result first.
    Copiar(informacoes, 1025, ParaCP1252(texto));
    RegistrarChamada("ObtemInformacoesPinPad", {}, {{QStringLiteral("informacoes"), texto}}, r);
    return r;
}
