/*
 * Opens the CliSiTef shared library at run time and wraps its C functions in typed C++ calls. A
 * wrapper first runs Garantir, which loads the library on demand, then takes the function's
 * address from a table filled by LoadDLLFunctions and converts arguments and results. Loading
 * refuses an unsuitable folder or file before opening it, and raises when a mandatory function is
 * missing. Most wrappers hand the library's status back unjudged, and the two translation
 * functions at the end turn such codes into text for the operator without touching the library.
 */
#include "payments/tef/CliSiTefAPI.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <array>
#include <dlfcn.h>

#include "foundation/core/LeituraArquivo.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/core/RelogioPrograma.h"
#include "payments/tef/internal/TextoTEF.h"

namespace Kestro::PDV::TEF {

using Interno::AteZero;
using Interno::De8Bits;
using Interno::SemBrancosFinais;

namespace {

// The library's functions (C linkage).
using FConfiguraIntSiTefInterativoEx = int (*)(const char*, const char*, const char*, short, const char*);
using FIniciaFuncaoSiTefInterativo = int (*)(int, const char*, const char*, const char*, const char*, const char*,
                                             const char*);
using FFinalizaFuncaoSiTefInterativo = void (*)(short, const char*, const char*, const char*, const char*);
using FContinuaFuncaoSiTefInterativo = int (*)(int*, int*, short*, short*, char*, int, int);
using FEscreveMensagem = int (*)(const char*);
using FObtemQuantidadeTransacoesPendentes = int (*)(const char*, const char*);
using FEnviaRecebeSiTefDireto = int (*)(short, short, short, const char*, short, char*, short, short*, short,
                                        const char*, const char*, const char*, const char*, short);
using FValidaCampoCodigoEmBarras = int (*)(const char*, short*);
using FSemArgumentos = int (*)();
using FObtemDadoPinPadDiretoEx = int (*)(const char*, const char*, const char*, char*);
using FLeDigitoPinPad = int (*)(const char*, char*);
using FObtemVersao = int (*)(char*, char*);
using FLeSimNaoPinPad = int (*)(const char*);
using FObtemInformacoesPinPad = int (*)(char*);

// Obrigatoria decides what a missing symbol does: a mandatory one refuses the whole load, an
// optional one leaves its slot null, and the wrapper that uses it must cope.
struct TEntrada {
    const char* Nome;
    bool Obrigatoria;
};

// In the order they are resolved.
constexpr std::array<TEntrada, 16> Entradas = {{
    {"ConfiguraIntSiTefInterativoEx", true},
    {"IniciaFuncaoSiTefInterativo", true},
    {"ContinuaFuncaoSiTefInterativo", true},
    {"FinalizaFuncaoSiTefInterativo", true},
    {"EscreveMensagemPermanentePinPad", true},
    {"EscreveMensagemPinPad", true},
    {"ObtemQuantidadeTransacoesPendentes", true},
    {"ValidaCampoCodigoEmBarras", true},
    {"EnviaRecebeSiTefDireto", true},
    {"VerificaPresencaPinPad", true},
    {"ObtemVersao", true},
    {"KeepAlivePinPad", false},
    {"ObtemDadoPinPadDiretoEx", false},
    {"LeDigitoPinPad", false},
    {"LeSimNaoPinPad", false},
    {"ObtemInformacoesPinPad", false},
}};

// These are positions in Entradas and in TFuncoes::Ponteiros, so all three must change together.
// For example, iKeepAlive is 11, and "KeepAlivePinPad" is entry 11 counted from zero. An entry
// inserted in only one list would make later wrappers call the wrong function through the wrong
// signature.
enum Indice {
    iConfigura,
    iInicia,
    iContinua,
    iFinaliza,
    iEscrevePermanente,
    iEscreve,
    iPendentes,
    iValidaBarras,
    iEnviaRecebe,
    iVerificaPresenca,
    iVersao,
    iKeepAlive,
    iDadoDireto,
    iLeDigito,
    iLeSimNao,
    iInformacoes
};

QString TextoBuffer(const char* buffer, int tamanho) { return De8Bits(AteZero(buffer, tamanho)); }

// The value of a registration token never reaches the log.
QString OcultarToken(const QString& parametros) {
    // Group 2 is the value alone, which ends before the next ";", "]" or "}" or at the end of the
    // text, so the parameters around it stay readable.
    static const QRegularExpression token(QStringLiteral("(TokenRegistro=)([^;\\]\\}]*)"));
    QString r = parametros;
    QRegularExpressionMatchIterator it = token.globalMatch(parametros);
    qsizetype deslocamento = 0;
    while (it.hasNext()) {
        const auto m = it.next();
        const qsizetype inicio = m.capturedStart(2) + deslocamento;
        // The mask is as long as the value, so positions found in the original text still fit r
        // when several tokens occur: "[TokenRegistro=AB12;X=1]" becomes
        // "[TokenRegistro=****;X=1]".
        r.replace(inicio, m.capturedLength(2), QString(m.capturedLength(2), u'*'));
    }
    return r;
}

} // namespace

// The resolved addresses, without their types. Null means not resolved.
struct TKacTEFCliSiTefAPI::TFuncoes {
    std::array<void*, 16> Ponteiros{};
    template <typename F>
    F Funcao(int i) const {
        // Nothing checks that F belongs to index i; the caller must pair them correctly, since a
        // wrong signature corrupts the call without any error.
        return reinterpret_cast<F>(Ponteiros[static_cast<size_t>(i)]);
    }
};

TKacTEFCliSiTefAPI::TKacTEFCliSiTefAPI() : fFuncoes(std::make_unique<TFuncoes>()) {}

// A refused load can leave the library open without fInicializada being set, and
// UnLoadDLLFunctions does nothing in that state, so the second branch closes the handle itself.
// The first branch logs, which is why the owner clears OnGravarLog before this object goes.
TKacTEFCliSiTefAPI::~TKacTEFCliSiTefAPI() {
    if (fInicializada) {
        UnLoadDLLFunctions();
    } else if (fModulo) {
        dlclose(fModulo);
        fModulo = nullptr;
    }
}

// Without a handler the line is dropped. The handler's signature asks for the flag, but its answer
// changes nothing here.
void TKacTEFCliSiTefAPI::GravarLog(const QString& linha) {
    bool tratado = false;
    if (OnGravarLog) OnGravarLog(linha, tratado);
}

// Never returns: the reason is logged and then raised, so code after a call to it may rely on the
// condition that was checked.
void TKacTEFCliSiTefAPI::Recusar(const QString& mensagem) {
    GravarLog(QStringLiteral("EKacTEFCliSiTef: ") + mensagem);
    throw EKacTEFCliSiTef(mensagem);
}

void TKacTEFCliSiTefAPI::SetInicializada(bool valor) {
    if (valor)
        LoadDLLFunctions();
    else
        UnLoadDLLFunctions();
}

void TKacTEFCliSiTefAPI::SetPathDLL(const QString& pasta) {
    if (pasta == fPathDLL) return;
    // Functions found in another folder's library must not mix with this one's.
    if (!fInicializada && fModulo) {
        dlclose(fModulo);
        fModulo = nullptr;
        fFuncoes->Ponteiros.fill(nullptr);
    }
    // With the library already loaded, only the folder's name changes here; the open library stays
    // in use until it is unloaded and loaded again.
    fPathDLL = pasta;
}

QString TKacTEFCliSiTefAPI::NomeBiblioteca() const {
    QString pasta = fPathDLL;
    // The separator is added only where it is missing: "/opt/tef" and "/opt/tef/" give the same
    // path. An empty folder stays empty and leaves a bare file name, which LoadDLLFunctions
    // refuses.
    if (!pasta.isEmpty() && !pasta.endsWith(u'/')) pasta += u'/';
    return pasta + QLatin1String(NomeBibliotecaCliSiTef);
}

void TKacTEFCliSiTefAPI::ConferirPermissoes(const QString& biblioteca) {
    // The library sees card data: it and its folder follow the rule of every
    // file the program runs (a missing file fails at dlopen).
    if (const QString inseguro = ForaDaRegraConfiavel(biblioteca); !inseguro.isEmpty())
        Recusar(QStringLiteral("Biblioteca SiTef com permissao insegura: %1").arg(inseguro));
}

// Does nothing when already loaded. The folder and permission checks must stay ahead of dlopen,
// because opening a library already runs its initialisation code.
void TKacTEFCliSiTefAPI::LoadDLLFunctions() {
    if (fInicializada) return;
    const QString biblioteca = NomeBiblioteca();
    GravarLog(QStringLiteral("TKacTEFCliSiTefAPI.LoadDLLFunctions - ") + biblioteca);
    // The loader's search path must never pick the library that sees card data.
    if (fPathDLL.trimmed().isEmpty() || QDir::isRelativePath(fPathDLL))
        Recusar(QStringLiteral("Diretorio SiTef deve ser absoluto"));
    ConferirPermissoes(biblioteca);

    for (size_t i = 0; i < Entradas.size(); ++i) {
        // After a refused load the handle and the addresses found so far are kept, so another
        // attempt resolves only what is still missing.
        if (fFuncoes->Ponteiros[i]) continue;
        const QString nome = QLatin1String(Entradas[i].Nome);
        GravarLog(QStringLiteral("   ") + nome);
        // The library is opened at the first entry that needs it. If that fails, the system's
        // reason goes to the log; the first entry is mandatory, so a first load then ends at once
        // with the refusal below.
        if (!fModulo) {
            // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a payment,
            // and RTLD_LOCAL keeps the library's symbols from satisfying those of libraries loaded
            // later.
            fModulo = dlopen(QFile::encodeName(biblioteca).constData(), RTLD_NOW | RTLD_LOCAL);
            if (!fModulo) GravarLog(QStringLiteral("     ") + QString::fromLocal8Bit(dlerror()));
        }
        void* ponteiro = fModulo ? dlsym(fModulo, Entradas[i].Nome) : nullptr;
        if (ponteiro) {
            fFuncoes->Ponteiros[i] = ponteiro;
        } else if (Entradas[i].Obrigatoria) {
            Recusar(QStringLiteral("Erro ao carregar método \"%1\" da biblioteca: %2").arg(nome, biblioteca));
        } else {
            GravarLog(QStringLiteral("     Método não obrigatório: %1 não encontrado na biblioteca: %2")
                          .arg(nome, biblioteca));
        }
    }
    // Reached only when every mandatory function was found, so fInicializada also vouches for
    // those pointers.
    fInicializada = true;
}

void TKacTEFCliSiTefAPI::UnLoadDLLFunctions() {
    if (!fInicializada) return;
    GravarLog(QStringLiteral("TKacTEFCliSiTefAPI.UnLoadDLLFunctions"));
    if (fModulo) dlclose(fModulo);
    fModulo = nullptr;
    // After dlclose the addresses may point at unmapped code. Clearing them, together with the
    // flag, makes the next Garantir resolve everything afresh.
    fFuncoes->Ponteiros.fill(nullptr);
    fInicializada = false;
}

// Called by the wrappers before they use the table. It can load the library, so a plain query may
// raise EKacTEFCliSiTef when the folder or a mandatory function is wrong.
void TKacTEFCliSiTefAPI::Garantir() {
    if (!fInicializada) LoadDLLFunctions();
}

// The additional parameters are the argument that can carry a registration token, so they go
// through OcultarToken for the log while the library receives them unchanged. The functions take
// zero-terminated text, which constData provides; a zero byte inside an argument would cut it
// short.
int TKacTEFCliSiTefAPI::ConfiguraIntSiTefInterativo(const QByteArray& enderecoIP, const QByteArray& codigoLoja,
                                                    const QByteArray& numeroTerminal, int16_t configuraResultado,
                                                    const QByteArray& parametrosAdicionais) {
    Garantir();
    GravarLog(QStringLiteral("- ConfiguraIntSiTefInterativoEx - EnderecoIP:%1, CodigoLoja:%2, NumeroTerminal:%3, "
                             "ConfiguraResultado:%4, ParametrosAdicionais: %5")
                  .arg(De8Bits(enderecoIP), De8Bits(codigoLoja), De8Bits(numeroTerminal))
                  .arg(configuraResultado)
                  .arg(OcultarToken(De8Bits(parametrosAdicionais))));
    const int r = fFuncoes->Funcao<FConfiguraIntSiTefInterativoEx>(iConfigura)(
        enderecoIP.constData(), codigoLoja.constData(), numeroTerminal.constData(), configuraResultado,
        parametrosAdicionais.constData());
    GravarLog(QStringLiteral("  Ret: %1").arg(r));
    return r;
}

// Only starts the function. An answer of 10000 (StatusContinuar) means that the dialogue must go
// on through ContinuaFuncaoSiTefInterativo; the wrapper passes the status on without acting on it.
// The two PontoFalha marks separate a stop before the library was called from one after it
// answered.
int TKacTEFCliSiTefAPI::IniciaFuncaoSiTefInterativo(int modalidade, const QByteArray& valor,
                                                    const QByteArray& numeroCuponFiscal, const QByteArray& dataFiscal,
                                                    const QByteArray& horario, const QByteArray& operador,
                                                    const QByteArray& paramAdic) {
    Garantir();
    GravarLog(QStringLiteral("- IniciaFuncaoSiTefInterativo - Modalidade:%1, Valor:%2, NumeroCuponFiscal:%3, "
                             "DataFiscal:%4, Horario: %5, Operador: %6, ParamAdic: %7")
                  .arg(modalidade)
                  .arg(De8Bits(valor), De8Bits(numeroCuponFiscal), De8Bits(dataFiscal), De8Bits(horario),
                       De8Bits(operador), De8Bits(paramAdic)));
    PontoFalha("tef.clisitef.inicia");
    const int r = fFuncoes->Funcao<FIniciaFuncaoSiTefInterativo>(iInicia)(
        modalidade, valor.constData(), numeroCuponFiscal.constData(), dataFiscal.constData(), horario.constData(),
        operador.constData(), paramAdic.constData());
    PontoFalha("tef.clisitef.iniciada");
    GravarLog(QStringLiteral("  Ret: %1").arg(r));
    return r;
}

// One exchange of the dialogue. The buffer works both ways: on entry it holds the answer to the
// previous command, on return the data of the next one, so whatever was sent must be logged before
// the call.
int TKacTEFCliSiTefAPI::ContinuaFuncaoSiTefInterativo(int& proximoComando, int& tipoCampo, int16_t& tamanhoMinimo,
                                                      int16_t& tamanhoMaximo, char* buffer, int tamMaxBuffer,
                                                      int continuaNavegacao, bool bufferOculto) {
    Garantir();
    QString enviado = TextoBuffer(buffer, tamMaxBuffer);
    // Only the logged copy is masked, one asterisk for each character; the library still reads the
    // real answer from the buffer.
    if (bufferOculto) enviado = QString(enviado.size(), u'*');
    GravarLog(QStringLiteral("- ContinuaFuncaoSiTefInterativo - Buffer: [%1], TamMaxBuffer: %2, ContinuaNavegacao: %3")
                  .arg(enviado)
                  .arg(tamMaxBuffer)
                  .arg(continuaNavegacao));
    // The library reads and writes these limits through short pointers. The copies carry the
    // values in and, after the call, back out to the caller's references.
    short minimo = tamanhoMinimo, maximo = tamanhoMaximo;
    const int r = fFuncoes->Funcao<FContinuaFuncaoSiTefInterativo>(iContinua)(
        &proximoComando, &tipoCampo, &minimo, &maximo, buffer, tamMaxBuffer, continuaNavegacao);
    PontoFalha("tef.clisitef.continuada");
    tamanhoMinimo = minimo;
    tamanhoMaximo = maximo;
    GravarLog(QStringLiteral("  Ret: %1, ProximoComando: %2, TipoCampo: %3, TamanhoMinimo: %4, TamanhoMaximo: %5, "
                             "Buffer: [%6]")
                  .arg(r)
                  .arg(proximoComando)
                  .arg(tipoCampo)
                  .arg(tamanhoMinimo)
                  .arg(tamanhoMaximo)
                  .arg(TextoBuffer(buffer, tamMaxBuffer)));
    return r;
}

// With confirma 1 the document's transaction is confirmed, with 0 it is undone. The library
// function returns nothing, so no status is logged and the caller cannot learn from here whether
// it worked.
void TKacTEFCliSiTefAPI::FinalizaFuncaoSiTefInterativo(int16_t confirma, const QByteArray& cupomFiscal,
                                                       const QByteArray& dataFiscal, const QByteArray& horaFiscal,
                                                       const QByteArray& paramAdic) {
    Garantir();
    GravarLog(QStringLiteral("- FinalizaFuncaoSiTefInterativo - Confirma:%1, CupomFiscal:%2, DataFiscal:%3, "
                             "HoraFiscal: %4, ParamAdic: %5")
                  .arg(confirma)
                  .arg(De8Bits(cupomFiscal), De8Bits(dataFiscal), De8Bits(horaFiscal), De8Bits(paramAdic)));
    PontoFalha("tef.clisitef.finaliza");
    fFuncoes->Funcao<FFinalizaFuncaoSiTefInterativo>(iFinaliza)(
        confirma, cupomFiscal.constData(), dataFiscal.constData(), horaFiscal.constData(), paramAdic.constData());
    PontoFalha("tef.clisitef.finalizada");
}

int TKacTEFCliSiTefAPI::EscreveMensagemPinPad(const QByteArray& mensagem) {
    Garantir();
    const auto f = fFuncoes->Funcao<FEscreveMensagem>(iEscreve);
    if (!f) return -1;
    GravarLog(QStringLiteral("- EscreveMensagemPinPad( %1 )").arg(De8Bits(mensagem)));
    const int r = f(mensagem.constData());
    GravarLog(QStringLiteral("  Ret: %1").arg(r));
    return r;
}

// Same shape as EscreveMensagemPinPad but through the library's permanent-message function, so
// mixing up the two indices would still compile.
int TKacTEFCliSiTefAPI::DefineMensagemPermanentePinPad(const QByteArray& mensagem) {
    Garantir();
    const auto f = fFuncoes->Funcao<FEscreveMensagem>(iEscrevePermanente);
    if (!f) return -1;
    GravarLog(QStringLiteral("- EscreveMensagemPermanentePinPad( %1 )").arg(De8Bits(mensagem)));
    const int r = f(mensagem.constData());
    GravarLog(QStringLiteral("  Ret: %1").arg(r));
    return r;
}

int TKacTEFCliSiTefAPI::ObtemQuantidadeTransacoesPendentes(const QDate& data, const QByteArray& cupomFiscal) {
    Garantir();
    const auto f = fFuncoes->Funcao<FObtemQuantidadeTransacoesPendentes>(iPendentes);
    if (!f) return -1;
    // The library takes the date as eight digits, so 5 March 2024 goes as "20240305". An invalid
    // QDate gives an empty text.
    const QByteArray texto = data.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    GravarLog(QStringLiteral("- ObtemQuantidadeTransacoesPendentes( %1, %2 )")
                  .arg(QString::fromLatin1(texto), De8Bits(cupomFiscal)));
    const int r = f(texto.constData(), cupomFiscal.constData());
    GravarLog(QStringLiteral("  Ret: %1").arg(r));
    return r;
}

// Here tipo goes in as well as out, so the caller must set it before the call. The call and its
// result are not logged.
int TKacTEFCliSiTefAPI::ValidaCampoCodigoEmBarras(const QByteArray& dados, int16_t& tipo) {
    Garantir();
    const auto f = fFuncoes->Funcao<FValidaCampoCodigoEmBarras>(iValidaBarras);
    if (!f) return -1;
    short t = tipo;
    const int r = f(dados.constData(), &t);
    tipo = t;
    return r;
}

int TKacTEFCliSiTefAPI::EnviaRecebeSiTefDireto(int16_t redeDestino, int16_t funcaoSiTef, int16_t offsetCartao,
                                               const QByteArray& dadosTx, QByteArray& dadosRx, int16_t& codigoResposta,
                                               int16_t tempoEsperaRx, const QByteArray& cupomFiscal, bool confirmar,
                                               const QByteArray& operador) {
    Garantir();
    const auto f = fFuncoes->Funcao<FEnviaRecebeSiTefDireto>(iEnviaRecebe);
    if (!f) return -1;
    // The size is passed to the library as a short, so it must not grow beyond 32767.
    constexpr int Tamanho = 20001;
    QByteArray recebido(Tamanho, '\0');
    // Date and time come from a single reading of the clock; two readings around midnight could
    // pair one day's date with the other day's time.
    const QDateTime agora = Kestro::Relogio::Agora();
    const QByteArray data = agora.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    const QByteArray hora = agora.toString(QStringLiteral("HHmmss")).toLatin1();
    short codigo = codigoResposta;
    // The length sent counts the terminating zero, so 10 bytes of data go as 11. It too is a
    // short, which limits dadosTx to 32766 bytes.
    const int r = f(redeDestino, funcaoSiTef, offsetCartao, dadosTx.constData(), static_cast<short>(dadosTx.size() + 1),
                    recebido.data(), static_cast<short>(Tamanho), &codigo, tempoEsperaRx, cupomFiscal.constData(),
                    data.constData(), hora.constData(), operador.constData(), confirmar ? 1 : 0);
    codigoResposta = codigo;
    // The result is taken as the number of bytes received. A negative one is an error and becomes
    // 0, so dadosRx ends up empty, while the caller still gets the code itself as the return
    // value. Blanks at the end are dropped.
    dadosRx = SemBrancosFinais(recebido.left(std::max(r, 0)));
    return r;
}

// Prefers the optional KeepAlivePinPad and falls back to the mandatory VerificaPresencaPinPad when
// the library lacks it. Only an answer of 1 counts as present; zero, error codes and other values
// all read as absent.
bool TKacTEFCliSiTefAPI::VerificaPresencaPinPad() {
    Garantir();
    FSemArgumentos f = fFuncoes->Funcao<FSemArgumentos>(iKeepAlive);
    QString nome = QStringLiteral("KeepAlivePinPad");
    if (!f) {
        f = fFuncoes->Funcao<FSemArgumentos>(iVerificaPresenca);
        nome = QStringLiteral("VerificaPresencaPinPad");
    }
    if (!f) return false;
    GravarLog(QStringLiteral("- ") + nome);
    const int r = f();
    GravarLog(QStringLiteral("  Ret: %1").arg(r));
    return r == 1;
}

int TKacTEFCliSiTefAPI::ObtemVersao(QString& versaoCliSiTef, QString& versaoCliSiTefI) {
    // Cleared before anything can fail, so a caller never mistakes earlier texts for this answer;
    // they are filled only when the library returns 0.
    versaoCliSiTef.clear();
    versaoCliSiTefI.clear();
    Garantir();
    const auto f = fFuncoes->Funcao<FObtemVersao>(iVersao);
    if (!f) return -1;
    GravarLog(QStringLiteral("- ObtemVersao"));
    QByteArray v1(64, '\0'), v2(64, '\0');
    const int r = f(v1.data(), v2.data());
    if (r == 0) {
        versaoCliSiTef = De8Bits(SemBrancosFinais(AteZero(v1.constData(), 64)));
        versaoCliSiTefI = De8Bits(SemBrancosFinais(AteZero(v2.constData(), 64)));
    }
    GravarLog(
        QStringLiteral("  Ret: %1, VersaoCliSiTef:%2, VersaoCliSiTefI:%3").arg(r).arg(versaoCliSiTef, versaoCliSiTefI));
    return r;
}

// Asks the customer for a document on the pin pad: 1 the CPF, 2 the CNPJ, 3 a mobile number. An
// unknown type answers empty before the library is even loaded. A missing function and a failed
// capture also answer empty, so the caller cannot tell these cases apart. Neither the call nor the
// typed document is logged here.
QByteArray TKacTEFCliSiTefAPI::ObtemDadoPinPadDiretoEx(int tipoDocumento, const QByteArray& chaveAcesso,
                                                       const QByteArray& identificador) {
    QByteArray entrada;
    switch (tipoDocumento) {
    case 1: entrada = "011111DIGITE O CPF                    CONFIRME O CPF  |xxx.xxx.xxx-xx  "; break;
    case 2:
        // The CNPJ is typed in two parts, its first 8 digits and then its last 6, which is why the
        // answer needs joining below.
        entrada = "020808CNPJ Entre os 8 digitos iniciais Confirma os 8 ?|xx.xxx.xxx/     0606CNPJ Entre os 6 "
                  "digitos finais  Confirma os 6 ? |xxxx-xx         ";
        break;
    case 3: entrada = "011111NUMERO CELULAR                  CONFIRME NUMERO |(xx) xxxxx-xxxx  "; break;
    default: return {};
    }
    Garantir();
    const auto f = fFuncoes->Funcao<FObtemDadoPinPadDiretoEx>(iDadoDireto);
    if (!f) return {};
    QByteArray saida(23, '\0');
    const int r = f(chaveAcesso.constData(), identificador.constData(), entrada.constData(), saida.data());
    if (r != 0) return {};
    const QByteArray texto = SemBrancosFinais(AteZero(saida.constData(), 23));
    // The first four characters are skipped. For a CNPJ two more stand between the parts:
    // "12345678", two characters and "000195" become "12345678000195" once the pair at position 8
    // is removed.
    QByteArray dado = texto.mid(4, tipoDocumento == 2 ? 19 : 14);
    if (tipoDocumento == 2) dado.remove(8, 2);
    return dado;
}

QByteArray TKacTEFCliSiTefAPI::LeDigitoPinPad(const QByteArray& mensagemDisplay) {
    Garantir();
    const auto f = fFuncoes->Funcao<FLeDigitoPinPad>(iLeDigito);
    if (!f) return {};
    GravarLog(QStringLiteral("- LeDigitoPinPad(%1)").arg(De8Bits(mensagemDisplay)));
    QByteArray digito(8, '\0');
    const int r = f(mensagemDisplay.constData(), digito.data());
    // The buffer is read only after a return of 0. An empty answer therefore stands for a missing
    // function, a failed read or no digit given.
    const QByteArray lido = r == 0 ? AteZero(digito.constData(), 8) : QByteArray();
    GravarLog(QStringLiteral("  Ret: %1, NumeroDigitado: %2").arg(r).arg(De8Bits(lido)));
    return lido;
}

int TKacTEFCliSiTefAPI::LeSimNaoPinPad(const QByteArray& mensagemDisplay) {
    Garantir();
    const auto f = fFuncoes->Funcao<FLeSimNaoPinPad>(iLeSimNao);
    // This function is optional, so -1 is a real possibility with a library that lacks it. The
    // caller must not take it for a yes or a no.
    if (!f) return -1;
    GravarLog(QStringLiteral("- LeSimNaoPinPad(%1)").arg(De8Bits(mensagemDisplay)));
    const int r = f(mensagemDisplay.constData());
    GravarLog(QStringLiteral("  Ret: %1").arg(r));
    return r;
}

int TKacTEFCliSiTefAPI::ObtemInformacoesPinPad(QString& infoPinPad) {
    // Emptied first, so a missing function or a failing call leaves no information from an earlier
    // pin pad.
    infoPinPad.clear();
    Garantir();
    const auto f = fFuncoes->Funcao<FObtemInformacoesPinPad>(iInformacoes);
    if (!f) return -1;
    GravarLog(QStringLiteral("- ObtemInformacoesPinPad"));
    QByteArray buffer(1025, '\0');
    const int r = f(buffer.data());
    if (r == 0) infoPinPad = De8Bits(SemBrancosFinais(AteZero(buffer.constData(), 1025)));
    GravarLog(QStringLiteral("  Ret: %1, InfoPinPad: %2").arg(r).arg(infoPinPad));
    return r;
}

QString TKacTEFCliSiTefAPI::TraduzirErroInicializacao(int sts) {
    switch (sts) {
    case 1: return QStringLiteral("Endereço IP inválido ou não resolvido");
    case 2: return QStringLiteral("Código da loja inválido");
    case 3: return QStringLiteral("Código de terminal inválido");
    case 6: return QStringLiteral("Erro na inicialização do TCP/IP");
    case 7: return QStringLiteral("Falta de memória");
    case 8: return QStringLiteral("Não encontrou a CliSiTef ou ela está com problemas na inicialização");
    case 10: return QStringLiteral("Erro de acesso na pasta CliSiTef");
    case 11: return QStringLiteral("Dados inválidos passados pela automação.");
    case 12: return QStringLiteral("Modo seguro não ativo");
    case 13: return QStringLiteral("Caminho da Biblioteca é inválido");
    // Codes without a text, 0 among them, answer empty, so an empty text does not prove that the
    // configuration succeeded; the caller must look at the code.
    default: return {};
    }
}

// Meant for a final status. The dialogue's 10000 is positive and not listed, so it would come out
// as a refusal by the authorizer.
QString TKacTEFCliSiTefAPI::TraduzirErroTransacao(int sts) {
    switch (sts) {
    case 0: return {};
    case -1: return QStringLiteral("Módulo não inicializado");
    case -2: return QStringLiteral("Operação cancelada pelo operador");
    case -3: return QStringLiteral("Fornecido um código de função inválido");
    case -4: return QStringLiteral("Falta de memória para rodar a função");
    case -5: return QStringLiteral("Sem comunicação com o SiTef");
    case -6: return QStringLiteral("Operação cancelada pelo usuário no PinPad");
    case -8:
        return QStringLiteral(
            "A CliSiTef não possui a implementação da função necessária, provavelmente está desatualizada");
    case -9:
        return QStringLiteral(
            "A automação chamou a rotina ContinuaFuncaoSiTefInterativo sem antes iniciar uma função iterativa");
    case -10: return QStringLiteral("Algum parâmetro obrigatório não foi passado pela automação comercial");
    case -12:
        return QStringLiteral("Erro na execução da rotina iterativa. Provavelmente o processo iterativo anterior não "
                              "foi executado até o final");
    case -13: return QStringLiteral("Documento fiscal não encontrado nos registros da CliSiTef.");
    case -15: return QStringLiteral("Operação cancelada pela automação comercial");
    case -20: return QStringLiteral("Parâmetro inválido passado para a função");
    case -21:
        return QStringLiteral(
            "Utilizada uma palavra proibida, por exemplo SENHA, para coletar dados em aberto no pinpad.");
    case -25: return QStringLiteral("Erro no Correspondente Bancário: Deve realizar sangria.");
    case -30: return QStringLiteral("Erro de acesso a arquivo");
    case -40: return QStringLiteral("Transação negada pelo SiTef");
    case -41: return QStringLiteral("Dados inválidos");
    case -43: return QStringLiteral("Problema na execução de alguma das rotinas no pinpad");
    case -50: return QStringLiteral("Transação não segura");
    case -100: return QStringLiteral("Result interno do módulo");
    default: break;
    }
    // For codes not listed above the sign decides: -7 gives "Erros detectados internamente pela
    // rotina (-7)", and 5 gives "Negada pelo autorizador (5)". The number stays in the text so the
    // operator can report it.
    return sts < 0 ? QStringLiteral("Erros detectados internamente pela rotina (%1)").arg(sts)
                   : QStringLiteral("Negada pelo autorizador (%1)").arg(sts);
}

} // namespace Kestro::PDV::TEF
