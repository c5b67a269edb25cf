/*
 * Stores the settings of a fiscal-document component and passes those that concern the connection
 * or the certificate on to the owner's TDFeSSL. TConfiguracoes builds five sections, and each
 * keeps a reference back to it, through which a setter finds the facade at the moment of the call.
 * Assign copies section by section and uses the setters where a value must also reach the target's
 * facade or be masked again. Passwords and tokens pass through TSegredo, which decodes them only
 * on request. The service table comes from a file or, failing that, from the built-in text.
 */
#include "nfce/sefaz/Configuracoes.h"

#include "nfce/document/CodigosUF.h"
#include "nfce/document/DFeException.h"
#include "nfce/sefaz/KacDFe.h"
#include "nfce/sefaz/ServicosEmbutidos.h"
#include "nfce/sefaz/ssl/DFeSSL.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace Kestro::PDV::Fiscal {

namespace {

// Blank text stays empty instead of becoming "/", which would name the root folder. For example, "
// /dados " becomes "/dados/", and "/dados/" gets no second separator.
QString ComSeparador(QString pasta) {
    pasta = pasta.trimmed();
    if (!pasta.isEmpty() && !pasta.endsWith(u'/')) pasta += u'/';
    return pasta;
}

// The bytes are overwritten before the array is cleared, because clear alone would give up the
// buffer with its content still in it.
void Apagar(QByteArray& b) {
    b.fill('\0');
    b.clear();
}

} // namespace

QString PastaPrograma() {
    // applicationDirPath needs a living QCoreApplication. Before one exists the current folder is
    // used, so the default paths built on this can differ between an early and a later call.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return ComSeparador(dir);
}

// ------------------------------------------------------------ TSegredo

TSegredo& TSegredo::operator=(const TSegredo& outro) {
    // The value is decoded and masked again, so the copy draws its own key rather than sharing the
    // source's. If both already hold the same value, Definir leaves the present key in place.
    if (this != &outro) Definir(outro.Valor());
    return *this;
}

TSegredo::~TSegredo() {
    Apagar(FMascarado);
    Apagar(FChave);
}

// Setting the same value again returns false and keeps the key. Clearing a filled secret returns
// true and still draws a new key, but leaves the masked text empty, which is what Vazio looks at.
bool TSegredo::Definir(const QByteArray& valor) {
    QByteArray atual = Valor();
    const bool igual = atual == valor && (!FChave.isEmpty() || valor.isEmpty());
    // The decoded old value is wiped as soon as the comparison is done, ahead of both ways out of
    // the method.
    Apagar(atual);
    if (igual) return false;
    Apagar(FMascarado);
    Apagar(FChave);
    FChave.resize(32);
    // The system generator is used, and only the low byte of each number is kept.
    for (int i = 0; i < FChave.size(); ++i) FChave[i] = char(QRandomGenerator::system()->generate() & 0xFF);
    FMascarado = valor;
    // The key repeats every 32 bytes, so index 32 uses key byte 0 again. With key byte 0x0F, 0x41
    // is stored as 0x4E, and the same XOR in Valor turns it back. The first write detaches the
    // array, so the caller's bytes are not masked along with it.
    for (int i = 0; i < FMascarado.size(); ++i) FMascarado[i] = char(FMascarado[i] ^ FChave[i % FChave.size()]);
    return true;
}

QByteArray TSegredo::Valor() const {
    QByteArray r = FMascarado;
    // The test for an empty key also prevents a division by zero in the index. The result is a
    // plain copy that belongs to the caller, and it is not wiped here.
    for (int i = 0; i < r.size() && !FChave.isEmpty(); ++i) r[i] = char(r[i] ^ FChave[i % FChave.size()]);
    return r;
}

// ------------------------------------------------------------ TGeralConf

void TGeralConf::SetSSLLib(TSSLLib valor) {
    // The flag holds back RecalcularSSLLib while the three parts change one after another.
    // Otherwise going from libNone to libOpenSSL would pass through libCustom after the first
    // setter.
    FCalcSSLLib = false;
    switch (valor) {
    case TSSLLib::libNone:
        SetSSLCryptLib(TSSLCryptLib::cryNone);
        SetSSLHttpLib(TSSLHttpLib::httpNone);
        SetSSLXmlSignLib(TSSLXmlSignLib::xsNone);
        break;
    case TSSLLib::libOpenSSL:
        SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        break;
    case TSSLLib::libCapicom:
        SetSSLCryptLib(TSSLCryptLib::cryCapicom);
        SetSSLHttpLib(TSSLHttpLib::httpWinINet);
        SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom);
        break;
    case TSSLLib::libWinCrypt:
        SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
        SetSSLHttpLib(TSSLHttpLib::httpWinHttp);
        SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        break;
    // libCustom names no combination, so the three parts stay as they are and only the label
    // changes.
    case TSSLLib::libCustom: break;
    }
    FCalcSSLLib = true;
    FSSLLib = valor;
}

void TGeralConf::RecalcularSSLLib() {
    // The label is derived from the three parts. Starting at libOpenSSL, a change of the HTTP part
    // to httpWinHttp matches no preset and gives libCustom; setting httpOpenSSL again brings
    // libOpenSSL back.
    if (!FCalcSSLLib) return;
    using C = TSSLCryptLib;
    using H = TSSLHttpLib;
    using X = TSSLXmlSignLib;
    if (FSSLCryptLib == C::cryNone && FSSLHttpLib == H::httpNone && FSSLXmlSignLib == X::xsNone) FSSLLib = TSSLLib::libNone;
    else if (FSSLCryptLib == C::cryOpenSSL && FSSLHttpLib == H::httpOpenSSL && FSSLXmlSignLib == X::xsLibXml2) FSSLLib = TSSLLib::libOpenSSL;
    else if (FSSLCryptLib == C::cryCapicom && FSSLHttpLib == H::httpWinINet && FSSLXmlSignLib == X::xsMsXmlCapicom) FSSLLib = TSSLLib::libCapicom;
    else if (FSSLCryptLib == C::cryWinCrypt && FSSLHttpLib == H::httpWinHttp && FSSLXmlSignLib == X::xsLibXml2) FSSLLib = TSSLLib::libWinCrypt;
    else FSSLLib = TSSLLib::libCustom;
}

// A back end the facade refuses leaves the setting where it was.
void TGeralConf::SetSSLCryptLib(TSSLCryptLib valor) {
    // The facade comes first, so an exception from it skips both the assignment and the
    // recalculation. The other two back-end setters depend on the same order.
    if (TDFeSSL* ssl = FConfiguracoes.SSL()) ssl->SetSSLCryptLib(valor);
    FSSLCryptLib = valor;
    RecalcularSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib valor) {
    if (TDFeSSL* ssl = FConfiguracoes.SSL()) ssl->SetSSLHttpLib(valor);
    FSSLHttpLib = valor;
    RecalcularSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib valor) {
    if (TDFeSSL* ssl = FConfiguracoes.SSL()) ssl->SetSSLXmlSignLib(valor);
    FSSLXmlSignLib = valor;
    RecalcularSSLLib();
}

QString TGeralConf::FormatoAlerta() const {
    static const char* marcas[] = {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"};
    // One placeholder is enough, and case counts: "Erro: %MSG%" is returned as stored, while
    // "Erro" or "%msg%" gives the default.
    for (const char* m : marcas)
        if (FFormatoAlerta.contains(QLatin1String(m))) return FFormatoAlerta;
    return kFormatoAlertaPadrao;
}

void TGeralConf::Assign(const TGeralConf& de) {
    // The label goes first because it may overwrite all three parts. The separate setters then
    // restore the exact parts of the source, which matters for libCustom, and derive the label
    // again from them.
    SetSSLLib(de.FSSLLib);
    SetSSLCryptLib(de.FSSLCryptLib);
    SetSSLHttpLib(de.FSSLHttpLib);
    SetSSLXmlSignLib(de.FSSLXmlSignLib);
    FormaEmissao = de.FormaEmissao;
    Salvar = de.Salvar;
    ExibirErroSchema = de.ExibirErroSchema;
    // The source's effective format is copied, so a format without placeholders arrives as the
    // default text.
    SetFormatoAlerta(de.FormatoAlerta());
    RetirarAcentos = de.RetirarAcentos;
    RetirarEspacos = de.RetirarEspacos;
    ValidarDigest = de.ValidarDigest;
}

void TGeralConfNFe::SetModeloDF(NFe::TModeloDF valor) {
    FModeloDF = valor;
    // The numeric code is kept beside the enumeration value, so every change of model has to come
    // through here to keep the two in step.
    FModeloDFCodigo = NFe::ModeloDFToStr(valor).toInt();
}

void TGeralConfNFe::SetIdCSC(const QString& valor) {
    // This lets an unset id stay empty when an empty one is assigned, as happens in Assign;
    // without it the padding would produce "000000".
    if (valor == FIdCSC) return;
    // " 1 " becomes "000001", a longer number keeps all its digits, and text that is not a number
    // becomes "000000".
    FIdCSC = QStringLiteral("%1").arg(valor.trimmed().toInt(), 6, 10, QChar(u'0'));
}

void TGeralConfNFe::Assign(const TGeralConfNFe& de) {
    TGeralConf::Assign(de);
    SetModeloDF(de.FModeloDF);
    VersaoDF = de.VersaoDF;
    AtualizarXMLCancelado = de.AtualizarXMLCancelado;
    SetIdCSC(de.FIdCSC);
    SetCSC(de.CSC());
    VersaoQRCode = de.VersaoQRCode;
    CamposFatObrigatorios = de.CamposFatObrigatorios;
    ForcarGerarTagRejeicao938 = de.ForcarGerarTagRejeicao938;
    ForcarGerarTagRejeicao906 = de.ForcarGerarTagRejeicao906;
    GerargIBSCBSEgTribSN = de.GerargIBSCBSEgTribSN;
}

// ------------------------------------------------------------ TWebServicesConf

void TWebServicesConf::SetUF(const QString& valor) {
    // Trimming and upper case come before the lookup, so " sp " is found as SP with code 35. Both
    // members change only after the lookup succeeds, which leaves the old pair whole when a UF is
    // refused.
    const QString uf = valor.trimmed().toUpper();
    const int codigo = NFe::UFtoCUF(uf);
    if (codigo == 0) throw EKacDFeException(QStringLiteral("UF inválida: ") + valor);
    FUF = uf;
    FUFCodigo = codigo;
}

void TWebServicesConf::SetProxyHost(const QString& valor) {
    FProxyHost = valor;
    // Without an owner SSL() is null and the value is only stored; the other forwarding setters
    // work the same way.
    if (TDFeSSL* ssl = FConfiguracoes.SSL()) ssl->ProxyHost = valor;
}

void TWebServicesConf::SetProxyPort(const QString& valor) {
    FProxyPort = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL()) ssl->ProxyPort = valor;
}

void TWebServicesConf::SetProxyUser(const QString& valor) {
    FProxyUser = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL()) ssl->ProxyUser = valor;
}

void TWebServicesConf::SetProxyPass(const QString& valor) {
    // The stored copy is masked, while the facade gets the plain UTF-8 bytes.
    FProxyPass.Definir(valor.toUtf8());
    if (TDFeSSL* ssl = FConfiguracoes.SSL()) ssl->ProxyPass = valor.toUtf8();
}

void TWebServicesConf::SetTimeOut(int valor) {
    FTimeOut = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL()) ssl->TimeOut = valor;
}

void TWebServicesConf::SetTimeOutPorThread(bool valor) {
    FTimeOutPorThread = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL()) ssl->TimeOutPorThread = valor;
}

void TWebServicesConf::SetSSLType(TSSLType valor) {
    FSSLType = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL()) ssl->SSLType = valor;
}

void TWebServicesConf::LerParams() {
    const QString arquivo = FConfiguracoes.Arquivos().IniServicos().trimmed();
    QFile f(arquivo);
    QByteArray texto;
    // A file that is missing, empty or cannot be opened is no error here, since the built-in table
    // takes its place. Only when that is empty too does the method throw, and Params then keeps
    // its former lines.
    if (!arquivo.isEmpty() && f.exists() && f.size() > 0 && f.open(QIODevice::ReadOnly)) texto = f.readAll();
    if (texto.isEmpty()) texto = ServicosEmbutidos(ResourceName);
    if (texto.isEmpty())
        throw EKacDFeException(QStringLiteral("Tabela de serviços \"%1\" não encontrada").arg(ResourceName));
    // The two-character break stands first in the pattern, so "a\r\nb" gives two lines and not
    // three with an empty one between them.
    Params = QString::fromUtf8(texto).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
}

void TWebServicesConf::Assign(const TWebServicesConf& de) {
    // UF and code are copied directly because the source holds them as a matching pair, which
    // spares a lookup that could throw.
    FUF = de.FUF;
    FUFCodigo = de.FUFCodigo;
    Ambiente = de.Ambiente;
    Visualizar = de.Visualizar;
    SetProxyHost(de.FProxyHost);
    SetProxyPort(de.FProxyPort);
    SetProxyUser(de.FProxyUser);
    SetProxyPass(de.ProxyPass());
    AguardarConsultaRet = de.AguardarConsultaRet;
    SetTentativas(de.FTentativas);
    SetIntervaloTentativas(de.FIntervaloTentativas);
    AjustaAguardaConsultaRet = de.AjustaAguardaConsultaRet;
    Salvar = de.Salvar;
    Params = de.Params;
    SetTimeOut(de.FTimeOut);
    SetTimeOutPorThread(de.FTimeOutPorThread);
    QuebradeLinha = de.QuebradeLinha;
    TimeZoneConf = de.TimeZoneConf;
    SetSSLType(de.FSSLType);
    ResourceName = de.ResourceName;
}

// ------------------------------------------------------------ TCertificadosConf

void TCertificadosConf::SetNumeroSerie(const QString& valor) {
    QString limpo = valor;
    // Inner spaces are removed as well, so "0a 1b" is stored and forwarded as "0A1B".
    limpo.remove(u' ');
    FNumeroSerie = limpo.toUpper().trimmed();
    if (TDFeSSL* ssl = FConfiguracoes.SSL()) ssl->SetNumeroSerie(FNumeroSerie);
}

void TCertificadosConf::SetArquivoPFX(const QString& valor) {
    // An unchanged value ends here and does not reach the facade again. The data and URL setters
    // do the same, whereas serial number and password are forwarded on every call.
    if (valor == FArquivoPFX) return;
    FArquivoPFX = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL()) ssl->SetArquivoPFX(valor);
}

void TCertificadosConf::SetURLPFX(const QString& valor) {
    if (valor == FURLPFX) return;
    FURLPFX = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL()) ssl->SetURLPFX(valor);
}

void TCertificadosConf::SetDadosPFX(const QByteArray& valor) {
    if (valor == FDadosPFX) return;
    FDadosPFX = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL()) ssl->SetDadosPFX(valor);
}

void TCertificadosConf::SetSenha(const QByteArray& valor) {
    FSenha.Definir(valor);
    if (TDFeSSL* ssl = FConfiguracoes.SSL()) ssl->SetSenha(valor);
}

void TCertificadosConf::SetPastaPFX(const QString& valor) {
    FPastaPFX = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL()) ssl->PastaPFX = valor;
}

void TCertificadosConf::SetEmissorCertificado(const QString& valor) {
    FEmissor = valor;
    if (TDFeSSL* ssl = FConfiguracoes.SSL()) ssl->EmissorCertificado = valor;
}

void TCertificadosConf::Assign(const TCertificadosConf& de) {
    SetDadosPFX(de.FDadosPFX);
    SetSenha(de.Senha());
    SetNumeroSerie(de.FNumeroSerie);
    SetArquivoPFX(de.FArquivoPFX);
    SetURLPFX(de.FURLPFX);
    SetPastaPFX(de.FPastaPFX);
    SetEmissorCertificado(de.FEmissor);
    VerificarValidade = de.VerificarValidade;
}

// ------------------------------------------------------------ TArquivosConf

QString TArquivosConf::PathSalvar() const {
    // The default is worked out on each read and not stored. Text made only of spaces counts as
    // unset.
    return FPathSalvar.trimmed().isEmpty() ? PastaPrograma() + QStringLiteral("Docs/") : ComSeparador(FPathSalvar);
}

QString TArquivosConf::PathSchemas() const {
    return FPathSchemas.trimmed().isEmpty() ? PastaPrograma() + QStringLiteral("Schemas/") : ComSeparador(FPathSchemas);
}

QString TArquivosConf::IniServicos() const {
    // The default name follows ResourceName at the time of the call, so the NFe form looks for
    // KestroNFeServicos.ini in the program folder. A path that was set is returned untouched, and
    // LerParams trims it.
    return FIniServicos.isEmpty() ? PastaPrograma() + FConfiguracoes.WebServices().ResourceName + QStringLiteral(".ini")
                                  : FIniServicos;
}

void TArquivosConf::SetSepararPorMes(bool valor) {
    FSepararPorMes = valor;
    // Separation by day implies separation by month. Turning months off therefore turns days off,
    // and turning days on turns months on, but turning days off leaves months alone.
    if (!valor) FSepararPorDia = false;
}

void TArquivosConf::SetSepararPorDia(bool valor) {
    FSepararPorDia = valor;
    if (valor) FSepararPorMes = true;
}

void TArquivosConf::Assign(const TArquivosConf& de) {
    // The raw paths are copied rather than the getters' results, so an unset path stays unset in
    // the target and goes on following the program folder.
    FPathSalvar = de.FPathSalvar;
    FPathSchemas = de.FPathSchemas;
    FIniServicos = de.FIniServicos;
    Salvar = de.Salvar;
    AdicionarLiteral = de.AdicionarLiteral;
    SepararPorCNPJ = de.SepararPorCNPJ;
    SepararPorIE = de.SepararPorIE;
    SepararPorModelo = de.SepararPorModelo;
    SetSepararPorMes(de.FSepararPorMes);
    SetSepararPorDia(de.FSepararPorDia);
    SepararPorAno = de.SepararPorAno;
    DownloadDFe = de.DownloadDFe;
    OrdenacaoPath = de.OrdenacaoPath;
}

void TArquivosConfNFe::Assign(const TArquivosConfNFe& de) {
    TArquivosConf::Assign(de);
    EmissaoPathNFe = de.EmissaoPathNFe;
    SalvarEvento = de.SalvarEvento;
    SalvarApenasNFeProcessadas = de.SalvarApenasNFeProcessadas;
    NormatizarMunicipios = de.NormatizarMunicipios;
    PathArquivoMunicipios = de.PathArquivoMunicipios;
    PathNFe = de.PathNFe;
    PathInu = de.PathInu;
    PathEvento = de.PathEvento;
}

void TRespTecConf::Assign(const TRespTecConf& de) {
    IdCSRT = de.IdCSRT;
    // Going through the setter masks the token under the target's own key.
    SetCSRT(de.CSRT());
}

// ------------------------------------------------------------ TConfiguracoes

TConfiguracoes::TConfiguracoes(TKacDFe* dono) : FDono(dono) {
    // The sections receive a reference to an object still under construction. That works because
    // their constructors only store it, and it must stay so.
    FGeral = std::make_unique<TGeralConf>(*this);
    FWebServices = std::make_unique<TWebServicesConf>(*this);
    FCertificados = std::make_unique<TCertificadosConf>(*this);
    FArquivos = std::make_unique<TArquivosConf>(*this);
    FRespTec = std::make_unique<TRespTecConf>(*this);
}

TConfiguracoes::TConfiguracoes(TKacDFe* dono, TFormasNFe) : FDono(dono) {
    // This constructor creates the NFe forms of the general and file sections. The static casts in
    // TConfiguracoesNFe rely on exactly these types.
    FGeral = std::make_unique<TGeralConfNFe>(*this);
    FWebServices = std::make_unique<TWebServicesConf>(*this);
    FCertificados = std::make_unique<TCertificadosConf>(*this);
    FArquivos = std::make_unique<TArquivosConfNFe>(*this);
    FRespTec = std::make_unique<TRespTecConf>(*this);
    FSessaoIni = QStringLiteral("NFe");
    // The name selects both the default services file and the built-in table, so it has to be set
    // before LerParams runs on the section.
    FWebServices->ResourceName = QStringLiteral("KestroNFeServicos");
}

TConfiguracoes::~TConfiguracoes() = default;

TDFeSSL* TConfiguracoes::SSL() const { return FDono ? &FDono->SSL() : nullptr; }

void TConfiguracoes::Assign(const TConfiguracoes& de) {
    // The sections' Assign methods are not virtual, so these calls copy just the common part, even
    // between two NFe settings. TConfiguracoesNFe overrides this method for that reason.
    FGeral->Assign(*de.FGeral);
    FWebServices->Assign(*de.FWebServices);
    FCertificados->Assign(*de.FCertificados);
    FArquivos->Assign(*de.FArquivos);
    FRespTec->Assign(*de.FRespTec);
}

void TConfiguracoes::LerParams(const QString& nomeArqParams) {
    QFile f(nomeArqParams);
    // Unlike the web-service section's LerParams, this one has no built-in table to fall back on:
    // a file that cannot be opened throws before Params is touched, and an empty file is accepted.
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        throw EKacDFeException(QStringLiteral("Arquivo de Parâmetro não encontrado: ") + nomeArqParams);
    FWebServices->Params = QString::fromUtf8(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
}

TConfiguracoesNFe::TConfiguracoesNFe(TKacDFe* dono) : TConfiguracoes(dono, TFormasNFe{}) {}

void TConfiguracoesNFe::Assign(const TConfiguracoes& de) {
    // A source of another kind has no NFe fields, so only the common settings are taken from it
    // and the target's own NFe settings keep their values.
    const auto* nfe = dynamic_cast<const TConfiguracoesNFe*>(&de);
    if (!nfe) {
        TConfiguracoes::Assign(de);
        return;
    }
    // Geral() here is the NFe version that hides the base one, and together with the cast it
    // selects the overload that also copies the NFe fields. The cast holds because a
    // TConfiguracoesNFe is built through the constructor that creates this type.
    Geral().Assign(static_cast<const TGeralConfNFe&>(*nfe->FGeral));
    FWebServices->Assign(*nfe->FWebServices);
    FCertificados->Assign(*nfe->FCertificados);
    Arquivos().Assign(static_cast<const TArquivosConfNFe&>(*nfe->FArquivos));
    FRespTec->Assign(*nfe->FRespTec);
}

} // namespace Kestro::PDV::Fiscal
