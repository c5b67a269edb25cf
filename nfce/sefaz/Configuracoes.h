#pragma once
// Settings tree of a fiscal-document component: general behaviour, web
// services, certificate, files and folders, technical responsible. Setters
// normalise what they store and push certificate, proxy, time-out and
// back-end choices into the owner's TDFeSSL at once. Used by one thread at a
// time (the component's). Setters never throw, except UF (an unknown UF is
// refused rather than silently ignored).
#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/ConversaoNFe.h"
#include "nfce/document/FusoHorarioUF.h"
#include "nfce/sefaz/ssl/SSLTipos.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace Kestro::PDV::Fiscal {

class TKacDFe;
class TDFeSSL;
class TConfiguracoes;
class TIniDFe;

enum class TSSLLib { libNone, libOpenSSL, libCapicom, libWinCrypt, libCustom };
// One folder level (ordinals as written in settings).
enum TTagOrdenacaoPath { opNenhum, opCNPJ, opModelo, opData, opLiteral, opIE };

inline const QString kFormatoAlertaPadrao = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");

// The masking of secrets in the settings INI: each byte XOR-ed with the key
// byte of its position (the key repeated), except a byte equal to that key
// byte, which stays. An empty value or key gives the value unchanged. The
// same call unmasks.
QByteArray MascararComChave(const QByteArray& valor, const QByteArray& chave);

// A secret held masked in memory (a new random key per new value).
class TSegredo {
public:
    TSegredo() = default;
    TSegredo(const TSegredo& outro) { Definir(outro.Valor()); }
    TSegredo& operator=(const TSegredo& outro);
    ~TSegredo();
    // True when the value changed.
    bool Definir(const QByteArray& valor);
    QByteArray Valor() const;
    bool Vazio() const { return FMascarado.isEmpty(); }

private:
    QByteArray FMascarado, FChave;
};

class TGeralConf {
public:
    explicit TGeralConf(TConfiguracoes& configuracoes) : FConfiguracoes(configuracoes) {}
    virtual ~TGeralConf() = default;
    void Assign(const TGeralConf& de);
    virtual void GravarIni(TIniDFe& ini) const;
    virtual void LerIni(const TIniDFe& ini);

    TSSLLib SSLLib() const { return FSSLLib; }
    void SetSSLLib(TSSLLib valor);
    TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
    void SetSSLCryptLib(TSSLCryptLib valor);
    TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
    void SetSSLHttpLib(TSSLHttpLib valor);
    TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
    void SetSSLXmlSignLib(TSSLXmlSignLib valor);

    NFe::TKacTipoEmissao FormaEmissao = NFe::teNormal;
    int FormaEmissaoCodigo() const { return int(FormaEmissao) + 1; }
    bool Salvar = true;
    bool ExibirErroSchema = true;
    // The default when empty or without any placeholder.
    QString FormatoAlerta() const;
    void SetFormatoAlerta(const QString& valor) { FFormatoAlerta = valor; }
    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    bool ValidarDigest = true;

protected:
    TConfiguracoes& FConfiguracoes;

private:
    void RecalcularSSLLib();
    TSSLLib FSSLLib = TSSLLib::libNone;
    TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
    TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
    TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    QString FFormatoAlerta = kFormatoAlertaPadrao;
    bool FCalcSSLLib = true;
};

class TGeralConfNFe : public TGeralConf {
public:
    using TGeralConf::TGeralConf;
    void Assign(const TGeralConfNFe& de);
    // Its own keys go to the SessaoIni section whatever the settings' form.
    void GravarIni(TIniDFe& ini) const override;
    void LerIni(const TIniDFe& ini) override;

    NFe::TModeloDF ModeloDF() const { return FModeloDF; }
    void SetModeloDF(NFe::TModeloDF valor);
    int ModeloDFCodigo() const { return FModeloDFCodigo; }
    NFe::TVersaoDF VersaoDF = NFe::ve400;
    bool AtualizarXMLCancelado = false;
    const QString& IdCSC() const { return FIdCSC; }
    void SetIdCSC(const QString& valor);
    // Secret of the NFC-e QR code: kept masked, stored trimmed.
    QString CSC() const { return QString::fromUtf8(FCSC.Valor()); }
    void SetCSC(const QString& valor) { FCSC.Definir(valor.trimmed().toUtf8()); }
    NFe::TVersaoQrCode VersaoQRCode = NFe::veqr200;
    bool CamposFatObrigatorios = true;
    NFe::TForcarGeracaoTag ForcarGerarTagRejeicao938 = NFe::fgtNunca;
    NFe::TForcarGeracaoTag ForcarGerarTagRejeicao906 = NFe::fgtNunca;
    NFe::TGerargIBSCBSEgTribSN GerargIBSCBSEgTribSN = NFe::fggSomentegIBSCBS;

private:
    NFe::TModeloDF FModeloDF = NFe::moNFe;
    int FModeloDFCodigo = 55;
    QString FIdCSC;
    TSegredo FCSC;
};

class TWebServicesConf {
public:
    explicit TWebServicesConf(TConfiguracoes& configuracoes) : FConfiguracoes(configuracoes) {}
    void Assign(const TWebServicesConf& de);
    void GravarIni(TIniDFe& ini) const;
    // validarAmbiente: an "Ambiente" outside 0..1 throws EKacDFeException
    // "<n> não é valor válido para TKacTipoAmbiente"; without it such a value
    // is ignored. An unknown "UF" throws as SetUF does.
    void LerIni(const TIniDFe& ini, bool validarAmbiente);

    const QString& UF() const { return FUF; }
    // Throws EKacDFeException "UF inválida: <texto>" for a text outside the IBGE table.
    void SetUF(const QString& valor);
    int UFCodigo() const { return FUFCodigo; }
    NFe::TKacTipoAmbiente Ambiente = NFe::taHomologacao;
    int AmbienteCodigo() const { return Ambiente == NFe::taProducao ? 1 : 2; }
    // Show the log lines of web-service calls that no log handler took
    // (TKacDFe::OnVisualizar).
    bool Visualizar = false;
    const QString& ProxyHost() const { return FProxyHost; }
    void SetProxyHost(const QString& valor);
    const QString& ProxyPort() const { return FProxyPort; }
    void SetProxyPort(const QString& valor);
    const QString& ProxyUser() const { return FProxyUser; }
    void SetProxyUser(const QString& valor);
    QString ProxyPass() const { return QString::fromUtf8(FProxyPass.Valor()); }
    void SetProxyPass(const QString& valor);
    unsigned AguardarConsultaRet = 0;
    int Tentativas() const { return FTentativas; }
    void SetTentativas(int valor) { FTentativas = valor <= 0 ? 5 : valor; }
    unsigned IntervaloTentativas() const { return FIntervaloTentativas; }
    void SetIntervaloTentativas(unsigned valor) { FIntervaloTentativas = valor < 1000 ? 1000 : valor; }
    bool AjustaAguardaConsultaRet = false;
    bool Salvar = false;
    QStringList Params;
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int valor);
    bool TimeOutPorThread() const { return FTimeOutPorThread; }
    void SetTimeOutPorThread(bool valor);
    QString QuebradeLinha = QStringLiteral("|");
    NFe::TTimeZoneConf TimeZoneConf;
    TSSLType SSLType() const { return FSSLType; }
    void SetSSLType(TSSLType valor);
    QString ResourceName = QStringLiteral("KestroServicos");

    // The service table text: the IniServicos file when it exists and is not
    // empty, otherwise the built-in table named ResourceName.
    void LerParams();

private:
    TConfiguracoes& FConfiguracoes;
    QString FUF = QStringLiteral("SP");
    int FUFCodigo = 35;
    QString FProxyHost, FProxyPort, FProxyUser;
    TSegredo FProxyPass;
    int FTentativas = 5;
    unsigned FIntervaloTentativas = 1000;
    int FTimeOut = 5000;
    bool FTimeOutPorThread = false;
    TSSLType FSSLType = TSSLType::LT_TLSv1_2;
};

class TCertificadosConf {
public:
    explicit TCertificadosConf(TConfiguracoes& configuracoes) : FConfiguracoes(configuracoes) {}
    void Assign(const TCertificadosConf& de);
    void GravarIni(TIniDFe& ini) const;
    void LerIni(const TIniDFe& ini);

    const QString& NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const QString& valor);
    const QString& ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const QString& valor);
    const QString& URLPFX() const { return FURLPFX; }
    void SetURLPFX(const QString& valor);
    const QByteArray& DadosPFX() const { return FDadosPFX; }
    void SetDadosPFX(const QByteArray& valor);
    QByteArray Senha() const { return FSenha.Valor(); }
    void SetSenha(const QByteArray& valor);
    // The certificate store stand-in: a folder of PFX files and, optionally,
    // the issuer that must match the serial number.
    const QString& PastaPFX() const { return FPastaPFX; }
    void SetPastaPFX(const QString& valor);
    const QString& EmissorCertificado() const { return FEmissor; }
    void SetEmissorCertificado(const QString& valor);
    bool VerificarValidade = true;

private:
    TConfiguracoes& FConfiguracoes;
    QString FNumeroSerie, FArquivoPFX, FURLPFX, FPastaPFX, FEmissor;
    QByteArray FDadosPFX;
    TSegredo FSenha;
};

struct TDownloadConf {
    QString PathDownload;
    bool SepararPorNome = false;
};

class TArquivosConf {
public:
    explicit TArquivosConf(TConfiguracoes& configuracoes) : FConfiguracoes(configuracoes) {}
    virtual ~TArquivosConf() = default;
    void Assign(const TArquivosConf& de);
    virtual void GravarIni(TIniDFe& ini) const;
    virtual void LerIni(const TIniDFe& ini);

    // Empty values read as the program folder + "Docs" / "Schemas" /
    // ResourceName + ".ini"; folders always end with a separator.
    QString PathSalvar() const;
    void SetPathSalvar(const QString& valor) { FPathSalvar = valor; }
    QString PathSchemas() const;
    void SetPathSchemas(const QString& valor) { FPathSchemas = valor; }
    QString IniServicos() const;
    void SetIniServicos(const QString& valor) { FIniServicos = valor; }
    bool Salvar = true;
    bool AdicionarLiteral = false;
    bool SepararPorCNPJ = false;
    bool SepararPorIE = false;
    bool SepararPorModelo = false;
    bool SepararPorAno = false;
    bool SepararPorMes() const { return FSepararPorMes; }
    void SetSepararPorMes(bool valor);
    bool SepararPorDia() const { return FSepararPorDia; }
    void SetSepararPorDia(bool valor);
    // Frozen at the first folder computation (see GetPath).
    QList<TTagOrdenacaoPath> OrdenacaoPath;
    TDownloadConf DownloadDFe;

    // The folder for a file: APath (else PathSalvar) and the configured levels; created on disk.
    virtual QString GetPath(const QString& aPath, const QString& aLiteral, const QString& cnpj = {}, const QString& ie = {},
                            const QDateTime& data = {}, const QString& modeloDescr = {});

protected:
    TConfiguracoes& FConfiguracoes;

private:
    QString FPathSalvar, FPathSchemas, FIniServicos;
    bool FSepararPorMes = false, FSepararPorDia = false;
};

class TArquivosConfNFe : public TArquivosConf {
public:
    using TArquivosConf::TArquivosConf;
    void Assign(const TArquivosConfNFe& de);
    // Its own keys go to the SessaoIni section whatever the settings' form.
    void GravarIni(TIniDFe& ini) const override;
    void LerIni(const TIniDFe& ini) override;

    bool EmissaoPathNFe = false;
    bool SalvarEvento = false;
    bool SalvarApenasNFeProcessadas = false;
    bool NormatizarMunicipios = false;
    QString PathArquivoMunicipios;
    QString PathNFe, PathInu, PathEvento;

    QString GetPathNFe(const QDateTime& data = {}, const QString& cnpj = {}, const QString& ie = {}, int modelo = 0);
    QString GetPathEvento(NFe::TKacTipoEvento tipoEvento, const QString& cnpj = {}, const QString& ie = {},
                          const QDateTime& data = {});
    QString GetPathInu(const QString& cnpj = {}, const QString& ie = {}, const QString& aModelo = {});
    QString GetPathDownload(const QString& xNome = {}, const QString& cnpj = {}, const QString& ie = {},
                            const QDateTime& data = {});
    QString GetPathDownloadEvento(NFe::TKacTipoEvento tipoEvento, const QString& xNome = {}, const QString& cnpj = {},
                                  const QString& ie = {}, const QDateTime& data = {});

private:
    QString BaseDownload(const QString& xNome);
};

class TRespTecConf {
public:
    explicit TRespTecConf(TConfiguracoes& configuracoes) : FConfiguracoes(configuracoes) {}
    void Assign(const TRespTecConf& de);
    void GravarIni(TIniDFe& ini) const;
    void LerIni(const TIniDFe& ini);
    int IdCSRT = 0;
    // Secret token of the technical responsible, kept masked.
    QString CSRT() const { return QString::fromUtf8(FCSRT.Valor()); }
    void SetCSRT(const QString& valor) { FCSRT.Definir(valor.toUtf8()); }

private:
    TConfiguracoes& FConfiguracoes;
    TSegredo FCSRT;
};

class TConfiguracoes {
public:
    // dono: the component whose TDFeSSL the setters feed (none: nothing is forwarded).
    explicit TConfiguracoes(TKacDFe* dono);
    virtual ~TConfiguracoes();
    TConfiguracoes(const TConfiguracoes&) = delete;
    TConfiguracoes& operator=(const TConfiguracoes&) = delete;

    TGeralConf& Geral() { return *FGeral; }
    TWebServicesConf& WebServices() { return *FWebServices; }
    TCertificadosConf& Certificados() { return *FCertificados; }
    TArquivosConf& Arquivos() { return *FArquivos; }
    TRespTecConf& RespTec() { return *FRespTec; }
    const QString& SessaoIni() const { return FSessaoIni; }
    // Key for the secrets in the INI (certificate and proxy passwords, CSC,
    // CSRT). Empty (the default): GravarIni leaves them out of the file
    // (and removes any it holds); set: they are written masked with it.
    QByteArray ChaveCryptINI() const { return FChaveCryptINI.Valor(); }
    void SetChaveCryptINI(const QByteArray& valor) { FChaveCryptINI.Definir(valor); }

    virtual void Assign(const TConfiguracoes& de);
    // Writes the settings into the INI: section "DFe" (shared by every
    // fiscal-document component), "Proxy" and SessaoIni. Throws
    // EKacDFeException for a value the INI cannot hold.
    virtual void GravarIni(TIniDFe& ini) const;
    // Reads them back; every missing key keeps the current value, and values
    // that have a setter go through it (so an unknown UF or a refused back
    // end throws as the setter does). A value outside its enumeration is ignored.
    virtual void LerIni(const TIniDFe& ini, bool validarAmbiente = false);
    // Replaces WebServices.Params with the lines of the file; throws
    // "Arquivo de Parâmetro não encontrado: <name>".
    void LerParams(const QString& nomeArqParams);

    TKacDFe* Dono() const { return FDono; }
    // The owner's facade, or none.
    TDFeSSL* SSL() const;

protected:
    struct TFormasNFe {};
    TConfiguracoes(TKacDFe* dono, TFormasNFe);

    TKacDFe* FDono;
    QString FSessaoIni;
    TSegredo FChaveCryptINI;
    std::unique_ptr<TGeralConf> FGeral;
    std::unique_ptr<TWebServicesConf> FWebServices;
    std::unique_ptr<TCertificadosConf> FCertificados;
    std::unique_ptr<TArquivosConf> FArquivos;
    std::unique_ptr<TRespTecConf> FRespTec;
};

class TConfiguracoesNFe : public TConfiguracoes {
public:
    explicit TConfiguracoesNFe(TKacDFe* dono);
    TGeralConfNFe& Geral() { return static_cast<TGeralConfNFe&>(*FGeral); }
    TArquivosConfNFe& Arquivos() { return static_cast<TArquivosConfNFe&>(*FArquivos); }
    void Assign(const TConfiguracoes& de) override;
};

// The folder of the running program, with a trailing separator.
QString PastaPrograma();

} // namespace Kestro::PDV::Fiscal
