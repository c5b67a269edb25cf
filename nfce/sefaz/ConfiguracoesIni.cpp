// The settings tree written to and read from an INI file. Secrets never go
// to the file in the clear: without ChaveCryptINI they are left out, with it
// they are masked (certificate and proxy passwords as Base64 of the masked
// bytes; CSC and CSRT the same behind "mascarado:", since their older form
// is the plain text).
#include "nfce/sefaz/Configuracoes.h"

#include "nfce/document/DFeException.h"
#include "nfce/sefaz/IniDFe.h"

namespace Kestro::PDV::Fiscal {

namespace {

// The section name is shared: general, web service and certificate settings all store keys under
// it, so a key name added by one of them must not be in use by another.
const QString kDFe = QStringLiteral("DFe");
const QString kProxy = QStringLiteral("Proxy");
// This prefix tells a masked CSC or CSRT from plain text when the value is read back. Changing it
// would make LerSegredoTexto take the masked values in existing files for plain text.
const QString kPrefixoMascarado = QStringLiteral("mascarado:");

// An enumeration stored as its ordinal; a number outside 0..maximo keeps the current value.
template <typename E, typename F>
void LerEnum(const TIniDFe& ini, const QString& secao, const QString& chave, E atual, int maximo, F&& definir) {
    // The current value is passed as the default, so a missing key normally ends with definir
    // being called with what was already there. With maximo 2, a stored 2 is applied, while 3 or
    // -1 never reaches definir.
    const int v = ini.ReadInteger(secao, chave, int(atual));
    if (v >= 0 && v <= maximo) definir(E(v));
}

// Reads an unsigned setting through the signed integer call of the INI class. A negative number in
// the file keeps the current value.
unsigned LerSemSinal(const TIniDFe& ini, const QString& secao, const QString& chave, unsigned atual) {
    const int v = ini.ReadInteger(secao, chave, int(atual));
    // The test also covers a current value too large for int: 3000000000 is passed as the default
    // -1294967296, comes back negative, and the original unsigned value is returned unchanged.
    return v < 0 ? atual : unsigned(v);
}

// Strict decoding: one illegal character makes the whole text fail instead of being skipped, and
// bytes is then left as the caller had it. Blanks around the text are tolerated. An empty text is
// valid and gives empty bytes, which is how a stored empty secret is told from a damaged one.
bool DeBase64(const QString& texto, QByteArray& bytes) {
    auto r = QByteArray::fromBase64Encoding(texto.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r) return false;
    bytes = *r;
    return true;
}

// Overwrites the content with zeros before releasing it, because clear alone would drop the buffer
// with the secret still in it. Under Qt's implicit sharing, fill detaches first, so another
// QByteArray holding the same data keeps its value.
void Apagar(QByteArray& b) {
    b.fill('\0');
    b.clear();
}

// prefixado: the "mascarado:" form (CSC, CSRT).
void GravarSegredo(TIniDFe& ini, const QString& secao, const QString& chave, QByteArray valor,
                   const QByteArray& chaveCrypt, bool prefixado) {
    // Three outcomes are kept apart. Without a key the entry is removed, so a value left by an
    // earlier save does not stay in the file. With a key and an empty secret, an empty entry is
    // written, and reading it later clears the secret in memory. Otherwise the masked form is
    // written.
    if (chaveCrypt.isEmpty()) {
        ini.DeleteKey(secao, chave);
    } else if (valor.isEmpty()) {
        ini.WriteString(secao, chave, QString());
    } else {
        // Masking can yield bytes that are not text, hence the Base64 step. With value "ab" and
        // key "K", the bytes 61 62 (hex) become 2A 29 and are stored as "Kik=", or as
        // "mascarado:Kik=" when prefixado is true.
        QByteArray mascarado = MascararComChave(valor, chaveCrypt);
        const QString texto = QString::fromLatin1(mascarado.toBase64());
        ini.WriteString(secao, chave, prefixado ? kPrefixoMascarado + texto : texto);
        Apagar(mascarado);
    }
    // The parameter is taken by value, so this wipes the local copy and leaves the secret held by
    // the settings object intact. It is reached from all three branches.
    Apagar(valor);
}

// Certificate or proxy password: Base64 of the bytes masked with the key
// (an empty key leaves them as they are). False when absent or unreadable.
bool LerSenha(const TIniDFe& ini, const QString& secao, const QString& chave, const QByteArray& chaveMascara,
              QByteArray& valor) {
    // A missing entry must be told from an empty one: missing returns false and the caller keeps
    // its password, while an empty entry decodes to empty bytes, returns true and so replaces the
    // password with an empty one.
    if (!ini.ValueExists(secao, chave)) return false;
    QByteArray bytes;
    if (!DeBase64(ini.ReadString(secao, chave, QString()), bytes)) return false;
    // Masking is its own inverse, so the same function that hid the bytes brings them back. With
    // an empty key the result shares its data with bytes, and it survives the wipe below because
    // that wipe detaches first.
    valor = MascararComChave(bytes, chaveMascara);
    Apagar(bytes);
    return true;
}

// CSC or CSRT: the "mascarado:" form, or the plain text of older files.
bool LerSegredoTexto(const TIniDFe& ini, const QString& secao, const QString& chave, const QByteArray& chaveCrypt,
                     QString& valor) {
    // As with LerSenha, false means that the caller should leave its current secret alone, and
    // valor is not touched in that case.
    if (!ini.ValueExists(secao, chave)) return false;
    const QString texto = ini.ReadString(secao, chave, QString());
    // An entry without the prefix is accepted as it stands, with or without a key, and that
    // includes the empty entry GravarSegredo writes for an empty secret. Such a plain value takes
    // the masked form at the next save made with a key.
    if (!texto.startsWith(kPrefixoMascarado)) {
        valor = texto;
        return true;
    }
    QByteArray bytes;
    // A masked entry cannot be undone without the key, so it is reported as unreadable rather than
    // handing the masked text to the caller as if it were the secret. Only the part after the
    // prefix is Base64.
    if (chaveCrypt.isEmpty() || !DeBase64(texto.mid(kPrefixoMascarado.size()), bytes)) return false;
    QByteArray claro = MascararComChave(bytes, chaveCrypt);
    // The setters for CSC and CSRT receive a QString, so the recovered bytes are read as UTF-8.
    // Both byte buffers used on the way are wiped afterwards.
    valor = QString::fromUtf8(claro);
    Apagar(claro);
    Apagar(bytes);
    return true;
}

} // namespace

// Combines each byte with the key by exclusive or, repeating the key when the value is longer.
// Applying it twice with the same key restores the value, so one function serves both saving and
// reading: 'A' (41 hex) with key 'k' (6B) gives 2A, and 2A with 6B gives 41 again. An empty value
// or key returns the input unchanged.
QByteArray MascararComChave(const QByteArray& valor, const QByteArray& chave) {
    if (valor.isEmpty() || chave.isEmpty()) return valor;
    QByteArray r = valor;
    for (qsizetype i = 0; i < r.size(); ++i) {
        const char k = chave[i % chave.size()];
        // A byte equal to its key byte would become zero, so it is left as it is, and the second
        // pass leaves it alone too. The round trip relies on the value holding no zero bytes, as
        // is the case for ordinary text.
        if (r[i] != k) r[i] = char(r[i] ^ k);
    }
    return r;
}

// ------------------------------------------------------------ TGeralConf

void TGeralConf::GravarIni(TIniDFe& ini) const {
    // The library choices go to the common section and are written even when no session name is
    // set. Enumerations are stored as ordinals, so reordering their enumerators would change the
    // meaning of existing files.
    ini.WriteInteger(kDFe, QStringLiteral("SSLCryptLib"), int(FSSLCryptLib));
    ini.WriteInteger(kDFe, QStringLiteral("SSLHttpLib"), int(FSSLHttpLib));
    ini.WriteInteger(kDFe, QStringLiteral("SSLXmlSignLib"), int(FSSLXmlSignLib));
    const QString& s = FConfiguracoes.SessaoIni();
    // From here on the settings belong to the named session, which lets one file hold separate
    // values per session. An empty name means there is no such section to write.
    if (s.isEmpty()) return;
    ini.WriteInteger(s, QStringLiteral("FormaEmissao"), int(FormaEmissao));
    // General, web service and file settings each have a Salvar flag in the same session section;
    // the distinct keys SalvarGer, SalvarWS and SalvarArq keep them from overwriting one another.
    ini.WriteBool(s, QStringLiteral("SalvarGer"), Salvar);
    ini.WriteBool(s, QStringLiteral("ExibirErroSchema"), ExibirErroSchema);
    ini.WriteString(s, QStringLiteral("FormatoAlerta"), FormatoAlerta());
    ini.WriteBool(s, QStringLiteral("RetirarAcentos"), RetirarAcentos);
    ini.WriteBool(s, QStringLiteral("RetirarEspacos"), RetirarEspacos);
    ini.WriteBool(s, QStringLiteral("IdentarXML"), IdentarXML);
    ini.WriteBool(s, QStringLiteral("ValidarDigest"), ValidarDigest);
}

void TGeralConf::LerIni(const TIniDFe& ini) {
    // The upper bound given to LerEnum is a named enumerator. If one is added after it, the bound
    // has to be raised too, or files holding the new value would be ignored on reading. The same
    // goes for the other LerEnum calls.
    LerEnum(ini, kDFe, QStringLiteral("SSLCryptLib"), FSSLCryptLib, int(TSSLCryptLib::cryCNGCrypt),
            [this](TSSLCryptLib v) { SetSSLCryptLib(v); });
    LerEnum(ini, kDFe, QStringLiteral("SSLHttpLib"), FSSLHttpLib, int(TSSLHttpLib::httpIndy),
            [this](TSSLHttpLib v) { SetSSLHttpLib(v); });
    LerEnum(ini, kDFe, QStringLiteral("SSLXmlSignLib"), FSSLXmlSignLib, int(TSSLXmlSignLib::xsLibXml2),
            [this](TSSLXmlSignLib v) { SetSSLXmlSignLib(v); });
    const QString& s = FConfiguracoes.SessaoIni();
    if (s.isEmpty()) return;
    LerEnum(ini, s, QStringLiteral("FormaEmissao"), FormaEmissao, int(NFe::teOffLine),
            [this](NFe::TKacTipoEmissao v) { FormaEmissao = v; });
    // Each read offers the present value as the default, so a file with only some of the keys
    // changes just those settings and leaves the rest as they were.
    Salvar = ini.ReadBool(s, QStringLiteral("SalvarGer"), Salvar);
    ExibirErroSchema = ini.ReadBool(s, QStringLiteral("ExibirErroSchema"), ExibirErroSchema);
    SetFormatoAlerta(ini.ReadString(s, QStringLiteral("FormatoAlerta"), FormatoAlerta()));
    RetirarAcentos = ini.ReadBool(s, QStringLiteral("RetirarAcentos"), RetirarAcentos);
    RetirarEspacos = ini.ReadBool(s, QStringLiteral("RetirarEspacos"), RetirarEspacos);
    IdentarXML = ini.ReadBool(s, QStringLiteral("IdentarXML"), IdentarXML);
    ValidarDigest = ini.ReadBool(s, QStringLiteral("ValidarDigest"), ValidarDigest);
}

void TGeralConfNFe::GravarIni(TIniDFe& ini) const {
    // The common part is written first, then the NFe keys are added to the same session section,
    // so these keys must differ from those of the base class.
    TGeralConf::GravarIni(ini);
    const QString& s = FConfiguracoes.SessaoIni();
    ini.WriteString(s, QStringLiteral("IdCSC"), FIdCSC);
    // The CSC identifier goes out in plain form, while the CSC itself goes through GravarSegredo
    // with the prefix. Without a key, the identifier is still saved but the CSC entry is removed.
    GravarSegredo(ini, s, QStringLiteral("CSC"), FCSC.Valor(), FConfiguracoes.ChaveCryptINI(), true);
    ini.WriteInteger(s, QStringLiteral("ModeloDF"), int(FModeloDF));
    ini.WriteInteger(s, QStringLiteral("VersaoDF"), int(VersaoDF));
    ini.WriteBool(s, QStringLiteral("AtualizarXMLCancelado"), AtualizarXMLCancelado);
    ini.WriteInteger(s, QStringLiteral("VersaoQRCode"), int(VersaoQRCode));
    ini.WriteBool(s, QStringLiteral("CamposFatObrigatorios"), CamposFatObrigatorios);
    // The key name differs from the field it holds. It has to stay the same here and in LerIni,
    // since renaming it would make existing files lose this setting.
    ini.WriteInteger(s, QStringLiteral("TagNT2018005"), int(ForcarGerarTagRejeicao938));
    ini.WriteInteger(s, QStringLiteral("ForcarGerarTagRejeicao906"), int(ForcarGerarTagRejeicao906));
    ini.WriteInteger(s, QStringLiteral("GerargIBSCBSEgTribSN"), int(GerargIBSCBSEgTribSN));
}

void TGeralConfNFe::LerIni(const TIniDFe& ini) {
    TGeralConf::LerIni(ini);
    const QString& s = FConfiguracoes.SessaoIni();
    SetIdCSC(ini.ReadString(s, QStringLiteral("IdCSC"), FIdCSC));
    QString csc;
    // The CSC is replaced only when the entry could be read. A missing entry, or a masked one that
    // cannot be undone, leaves the current CSC in place.
    if (LerSegredoTexto(ini, s, QStringLiteral("CSC"), FConfiguracoes.ChaveCryptINI(), csc)) SetCSC(csc);
    LerEnum(ini, s, QStringLiteral("ModeloDF"), FModeloDF, int(NFe::moNFCe), [this](NFe::TModeloDF v) { SetModeloDF(v); });
    LerEnum(ini, s, QStringLiteral("VersaoDF"), VersaoDF, int(NFe::ve400), [this](NFe::TVersaoDF v) { VersaoDF = v; });
    AtualizarXMLCancelado = ini.ReadBool(s, QStringLiteral("AtualizarXMLCancelado"), AtualizarXMLCancelado);
    LerEnum(ini, s, QStringLiteral("VersaoQRCode"), VersaoQRCode, int(NFe::veqr300),
            [this](NFe::TVersaoQrCode v) { VersaoQRCode = v; });
    CamposFatObrigatorios = ini.ReadBool(s, QStringLiteral("CamposFatObrigatorios"), CamposFatObrigatorios);
    LerEnum(ini, s, QStringLiteral("TagNT2018005"), ForcarGerarTagRejeicao938, int(NFe::fgtSempre),
            [this](NFe::TForcarGeracaoTag v) { ForcarGerarTagRejeicao938 = v; });
    LerEnum(ini, s, QStringLiteral("ForcarGerarTagRejeicao906"), ForcarGerarTagRejeicao906, int(NFe::fgtSempre),
            [this](NFe::TForcarGeracaoTag v) { ForcarGerarTagRejeicao906 = v; });
    LerEnum(ini, s, QStringLiteral("GerargIBSCBSEgTribSN"), GerargIBSCBSEgTribSN, int(NFe::fggSomentegIBSCBS),
            [this](NFe::TGerargIBSCBSEgTribSN v) { GerargIBSCBSEgTribSN = v; });
}

// ------------------------------------------------------------ TWebServicesConf

void TWebServicesConf::GravarIni(TIniDFe& ini) const {
    // The state, the time zone and the proxy are common to all sessions: the first two go to the
    // DFe section, the proxy to its own. They are therefore written before the check for an empty
    // session name.
    ini.WriteString(kDFe, QStringLiteral("UF"), FUF);
    ini.WriteInteger(kDFe, QStringLiteral("TimeZone.Modo"), int(TimeZoneConf.ModoDeteccao));
    ini.WriteString(kDFe, QStringLiteral("TimeZone.Str"), TimeZoneConf.TimeZoneStr);
    ini.WriteString(kProxy, QStringLiteral("Servidor"), FProxyHost);
    ini.WriteString(kProxy, QStringLiteral("Porta"), FProxyPort);
    ini.WriteString(kProxy, QStringLiteral("Usuario"), FProxyUser);
    // The password entry has no prefix, because here the plain text was never a stored form:
    // LerSenha always expects Base64.
    GravarSegredo(ini, kProxy, QStringLiteral("Senha"), FProxyPass.Valor(), FConfiguracoes.ChaveCryptINI(), false);
    const QString& s = FConfiguracoes.SessaoIni();
    if (s.isEmpty()) return;
    ini.WriteInteger(s, QStringLiteral("Ambiente"), int(Ambiente));
    ini.WriteBool(s, QStringLiteral("SalvarWS"), Salvar);
    ini.WriteInteger(s, QStringLiteral("Timeout"), FTimeOut);
    ini.WriteBool(s, QStringLiteral("TimeoutPorThread"), FTimeOutPorThread);
    ini.WriteBool(s, QStringLiteral("Visualizar"), Visualizar);
    ini.WriteBool(s, QStringLiteral("AjustaAguardaConsultaRet"), AjustaAguardaConsultaRet);
    // Unsigned values are written through the signed integer call; LerSemSinal is the counterpart
    // that turns them back and refuses negatives.
    ini.WriteInteger(s, QStringLiteral("AguardarConsultaRet"), int(AguardarConsultaRet));
    ini.WriteInteger(s, QStringLiteral("IntervaloTentativas"), int(FIntervaloTentativas));
    ini.WriteInteger(s, QStringLiteral("Tentativas"), FTentativas);
    ini.WriteInteger(s, QStringLiteral("SSLType"), int(FSSLType));
    ini.WriteString(s, QStringLiteral("QuebradeLinha"), QuebradeLinha);
}

// Applies the settings as it reads them, so an exception raised for Ambiente leaves the state,
// time zone and proxy values already changed. With validarAmbiente false, an unknown environment
// number is ignored and the current one stays.
void TWebServicesConf::LerIni(const TIniDFe& ini, bool validarAmbiente) {
    SetUF(ini.ReadString(kDFe, QStringLiteral("UF"), FUF));
    LerEnum(ini, kDFe, QStringLiteral("TimeZone.Modo"), TimeZoneConf.ModoDeteccao, int(NFe::tzManual),
            [this](NFe::TTimeZoneModoDeteccao v) { TimeZoneConf.ModoDeteccao = v; });
    TimeZoneConf.TimeZoneStr = ini.ReadString(kDFe, QStringLiteral("TimeZone.Str"), TimeZoneConf.TimeZoneStr);
    // The host must be set before the password is read, because without an INI key FProxyHost is
    // what unmasks it. Reading the password first would use the previous host and give a wrong
    // result.
    SetProxyHost(ini.ReadString(kProxy, QStringLiteral("Servidor"), FProxyHost));
    SetProxyPort(ini.ReadString(kProxy, QStringLiteral("Porta"), FProxyPort));
    SetProxyUser(ini.ReadString(kProxy, QStringLiteral("Usuario"), FProxyUser));
    // Files written without a key hold the password masked with the proxy host.
    const QByteArray chave = FConfiguracoes.ChaveCryptINI();
    QByteArray senha;
    // With an INI key, that key is used and the host plays no part. If both key and host are
    // empty, the mask is empty and the decoded bytes are taken as the password.
    if (LerSenha(ini, kProxy, QStringLiteral("Senha"), chave.isEmpty() ? FProxyHost.toUtf8() : chave, senha))
        SetProxyPass(QString::fromUtf8(senha));
    Apagar(senha);
    const QString& s = FConfiguracoes.SessaoIni();
    if (s.isEmpty()) return;
    // The number is compared with the two accepted enumerators instead of going through LerEnum,
    // since an out-of-range value may have to raise an error here rather than be passed over
    // silently.
    const int ambiente = ini.ReadInteger(s, QStringLiteral("Ambiente"), int(Ambiente));
    if (ambiente == int(NFe::taProducao) || ambiente == int(NFe::taHomologacao))
        Ambiente = NFe::TKacTipoAmbiente(ambiente);
    else if (validarAmbiente)
        throw EKacDFeException(QStringLiteral("%1 não é valor válido para TKacTipoAmbiente").arg(ambiente));
    Salvar = ini.ReadBool(s, QStringLiteral("SalvarWS"), Salvar);
    SetTimeOut(ini.ReadInteger(s, QStringLiteral("Timeout"), FTimeOut));
    SetTimeOutPorThread(ini.ReadBool(s, QStringLiteral("TimeoutPorThread"), FTimeOutPorThread));
    Visualizar = ini.ReadBool(s, QStringLiteral("Visualizar"), Visualizar);
    AjustaAguardaConsultaRet = ini.ReadBool(s, QStringLiteral("AjustaAguardaConsultaRet"), AjustaAguardaConsultaRet);
    AguardarConsultaRet = LerSemSinal(ini, s, QStringLiteral("AguardarConsultaRet"), AguardarConsultaRet);
    SetIntervaloTentativas(LerSemSinal(ini, s, QStringLiteral("IntervaloTentativas"), FIntervaloTentativas));
    SetTentativas(ini.ReadInteger(s, QStringLiteral("Tentativas"), FTentativas));
    LerEnum(ini, s, QStringLiteral("SSLType"), FSSLType, int(TSSLType::LT_SSHv2), [this](TSSLType v) { SetSSLType(v); });
    QuebradeLinha = ini.ReadString(s, QStringLiteral("QuebradeLinha"), QuebradeLinha);
}

// ------------------------------------------------------------ TCertificadosConf

void TCertificadosConf::GravarIni(TIniDFe& ini) const {
    // Certificate settings all sit in the common section, so they do not depend on the session
    // name and are shared by every session in the file.
    ini.WriteString(kDFe, QStringLiteral("URLPFX"), FURLPFX);
    ini.WriteString(kDFe, QStringLiteral("ArquivoPFX"), FArquivoPFX);
    // The PFX content is itself protected by the certificate password.
    ini.WriteString(kDFe, QStringLiteral("DadosPFX"), QString::fromLatin1(FDadosPFX.toBase64()));
    // Uses the key name Senha, as the proxy password does; the two do not collide because they are
    // in different sections.
    GravarSegredo(ini, kDFe, QStringLiteral("Senha"), FSenha.Valor(), FConfiguracoes.ChaveCryptINI(), false);
    ini.WriteString(kDFe, QStringLiteral("NumeroSerie"), FNumeroSerie);
    ini.WriteBool(kDFe, QStringLiteral("VerificarValidade"), VerificarValidade);
    // The stand-in of the certificate store the serial number is looked up in.
    ini.WriteString(kDFe, QStringLiteral("PastaPFX"), FPastaPFX);
    ini.WriteString(kDFe, QStringLiteral("EmissorCertificado"), FEmissor);
}

void TCertificadosConf::LerIni(const TIniDFe& ini) {
    SetURLPFX(ini.ReadString(kDFe, QStringLiteral("URLPFX"), FURLPFX));
    SetArquivoPFX(ini.ReadString(kDFe, QStringLiteral("ArquivoPFX"), FArquivoPFX));
    QByteArray dados;
    // The content is replaced only when the entry exists and decodes fully. An entry that is
    // present but empty decodes to nothing and so sets empty content, while a damaged one keeps
    // what is loaded.
    if (ini.ValueExists(kDFe, QStringLiteral("DadosPFX")) && DeBase64(ini.ReadString(kDFe, QStringLiteral("DadosPFX"), {}), dados))
        SetDadosPFX(dados);
    QByteArray senha;
    // Unlike the proxy password, there is no substitute mask when the INI key is empty: the
    // decoded bytes are then used directly. The local copy is wiped whether or not it was used.
    if (LerSenha(ini, kDFe, QStringLiteral("Senha"), FConfiguracoes.ChaveCryptINI(), senha)) SetSenha(senha);
    Apagar(senha);
    SetNumeroSerie(ini.ReadString(kDFe, QStringLiteral("NumeroSerie"), FNumeroSerie));
    VerificarValidade = ini.ReadBool(kDFe, QStringLiteral("VerificarValidade"), VerificarValidade);
    SetPastaPFX(ini.ReadString(kDFe, QStringLiteral("PastaPFX"), FPastaPFX));
    SetEmissorCertificado(ini.ReadString(kDFe, QStringLiteral("EmissorCertificado"), FEmissor));
}

// ------------------------------------------------------------ TArquivosConf

void TArquivosConf::GravarIni(TIniDFe& ini) const {
    const QString& s = FConfiguracoes.SessaoIni();
    // File settings exist only per session, so with no session name nothing is written, not even
    // defaults.
    if (s.isEmpty()) return;
    ini.WriteString(s, QStringLiteral("PathSalvar"), PathSalvar());
    ini.WriteString(s, QStringLiteral("PathSchemas"), PathSchemas());
    ini.WriteString(s, QStringLiteral("IniServicos"), IniServicos());
    ini.WriteBool(s, QStringLiteral("SalvarArq"), Salvar);
    ini.WriteBool(s, QStringLiteral("AdicionarLiteral"), AdicionarLiteral);
    ini.WriteBool(s, QStringLiteral("SepararPorCNPJ"), SepararPorCNPJ);
    ini.WriteBool(s, QStringLiteral("SepararPorIE"), SepararPorIE);
    ini.WriteBool(s, QStringLiteral("SepararPorModelo"), SepararPorModelo);
    ini.WriteBool(s, QStringLiteral("SepararPorAno"), SepararPorAno);
    ini.WriteBool(s, QStringLiteral("SepararPorMes"), FSepararPorMes);
    ini.WriteBool(s, QStringLiteral("SepararPorDia"), FSepararPorDia);
    // The dot belongs to the key name and does not open a section of its own; the download options
    // live beside the other file settings.
    ini.WriteString(s, QStringLiteral("Download.PathDownload"), DownloadDFe.PathDownload);
    ini.WriteBool(s, QStringLiteral("Download.SepararPorNome"), DownloadDFe.SepararPorNome);
}

void TArquivosConf::LerIni(const TIniDFe& ini) {
    const QString& s = FConfiguracoes.SessaoIni();
    if (s.isEmpty()) return;
    // Paths are read with the getter's result as the default and stored through the setter, so a
    // missing key feeds the setter the value the getter gives now.
    SetPathSalvar(ini.ReadString(s, QStringLiteral("PathSalvar"), PathSalvar()));
    SetPathSchemas(ini.ReadString(s, QStringLiteral("PathSchemas"), PathSchemas()));
    SetIniServicos(ini.ReadString(s, QStringLiteral("IniServicos"), IniServicos()));
    Salvar = ini.ReadBool(s, QStringLiteral("SalvarArq"), Salvar);
    AdicionarLiteral = ini.ReadBool(s, QStringLiteral("AdicionarLiteral"), AdicionarLiteral);
    SepararPorCNPJ = ini.ReadBool(s, QStringLiteral("SepararPorCNPJ"), SepararPorCNPJ);
    SepararPorIE = ini.ReadBool(s, QStringLiteral("SepararPorIE"), SepararPorIE);
    SepararPorModelo = ini.ReadBool(s, QStringLiteral("SepararPorModelo"), SepararPorModelo);
    SepararPorAno = ini.ReadBool(s, QStringLiteral("SepararPorAno"), SepararPorAno);
    SetSepararPorMes(ini.ReadBool(s, QStringLiteral("SepararPorMes"), FSepararPorMes));
    SetSepararPorDia(ini.ReadBool(s, QStringLiteral("SepararPorDia"), FSepararPorDia));
    DownloadDFe.PathDownload = ini.ReadString(s, QStringLiteral("Download.PathDownload"), DownloadDFe.PathDownload);
    DownloadDFe.SepararPorNome = ini.ReadBool(s, QStringLiteral("Download.SepararPorNome"), DownloadDFe.SepararPorNome);
}

void TArquivosConfNFe::GravarIni(TIniDFe& ini) const {
    // The base class handles the general folder options first; what follows adds the NFe folders
    // and flags to the same session section.
    TArquivosConf::GravarIni(ini);
    const QString& s = FConfiguracoes.SessaoIni();
    ini.WriteBool(s, QStringLiteral("SalvarEvento"), SalvarEvento);
    ini.WriteBool(s, QStringLiteral("SalvarApenasNFeProcessadas"), SalvarApenasNFeProcessadas);
    ini.WriteBool(s, QStringLiteral("EmissaoPathNFe"), EmissaoPathNFe);
    ini.WriteBool(s, QStringLiteral("NormatizarMunicipios"), NormatizarMunicipios);
    ini.WriteString(s, QStringLiteral("PathNFe"), PathNFe);
    ini.WriteString(s, QStringLiteral("PathInu"), PathInu);
    ini.WriteString(s, QStringLiteral("PathEvento"), PathEvento);
    ini.WriteString(s, QStringLiteral("PathArquivoMunicipios"), PathArquivoMunicipios);
}

void TArquivosConfNFe::LerIni(const TIniDFe& ini) {
    TArquivosConf::LerIni(ini);
    const QString& s = FConfiguracoes.SessaoIni();
    // Missing keys keep the present values, so a file saved before one of these options existed
    // can still be read.
    SalvarEvento = ini.ReadBool(s, QStringLiteral("SalvarEvento"), SalvarEvento);
    SalvarApenasNFeProcessadas = ini.ReadBool(s, QStringLiteral("SalvarApenasNFeProcessadas"), SalvarApenasNFeProcessadas);
    EmissaoPathNFe = ini.ReadBool(s, QStringLiteral("EmissaoPathNFe"), EmissaoPathNFe);
    NormatizarMunicipios = ini.ReadBool(s, QStringLiteral("NormatizarMunicipios"), NormatizarMunicipios);
    PathNFe = ini.ReadString(s, QStringLiteral("PathNFe"), PathNFe);
    PathInu = ini.ReadString(s, QStringLiteral("PathInu"), PathInu);
    PathEvento = ini.ReadString(s, QStringLiteral("PathEvento"), PathEvento);
    PathArquivoMunicipios = ini.ReadString(s, QStringLiteral("PathArquivoMunicipios"), PathArquivoMunicipios);
}

// ------------------------------------------------------------ TRespTecConf

void TRespTecConf::GravarIni(TIniDFe& ini) const {
    const QString& s = FConfiguracoes.SessaoIni();
    if (s.isEmpty()) return;
    ini.WriteInteger(s, QStringLiteral("IdCSRT"), IdCSRT);
    // The CSRT is stored like the CSC, with the prefix, and its entry is dropped when there is no
    // key. IdCSRT is written openly in either case.
    GravarSegredo(ini, s, QStringLiteral("CSRT"), FCSRT.Valor(), FConfiguracoes.ChaveCryptINI(), true);
}

void TRespTecConf::LerIni(const TIniDFe& ini) {
    const QString& s = FConfiguracoes.SessaoIni();
    if (s.isEmpty()) return;
    IdCSRT = ini.ReadInteger(s, QStringLiteral("IdCSRT"), IdCSRT);
    QString csrt;
    // SetCSRT is called only for a readable entry, so a file saved without a key, which has no
    // CSRT entry, does not erase the one in memory.
    if (LerSegredoTexto(ini, s, QStringLiteral("CSRT"), FConfiguracoes.ChaveCryptINI(), csrt)) SetCSRT(csrt);
}

// ------------------------------------------------------------ TConfiguracoes

void TConfiguracoes::GravarIni(TIniDFe& ini) const {
    // Each group writes its own keys. They share one INI object and partly the same sections, and
    // none of them removes a whole section, so the groups do not undo each other's output.
    FGeral->GravarIni(ini);
    FWebServices->GravarIni(ini);
    FCertificados->GravarIni(ini);
    FArquivos->GravarIni(ini);
    FRespTec->GravarIni(ini);
}

// Loads the groups in sequence with no rollback. If validarAmbiente is true and the environment
// number is invalid, the exception leaves the general settings already replaced, while
// certificate, file and technical contact settings keep their old values.
void TConfiguracoes::LerIni(const TIniDFe& ini, bool validarAmbiente) {
    FGeral->LerIni(ini);
    FWebServices->LerIni(ini, validarAmbiente);
    FCertificados->LerIni(ini);
    FArquivos->LerIni(ini);
    FRespTec->LerIni(ini);
}

} // namespace Kestro::PDV::Fiscal
