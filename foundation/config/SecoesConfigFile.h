#pragma once
// Typed section objects of the configuration file. Each getter reads at call
// time through the owning TConfigFile, so catalogue keys come from the
// terminal's database rows once it is connected and the rest from the file.
// Setters raise what the owner's writes raise (the catalogue's refusals,
// EEncodingError, Kestro::EArquivo).
#include <QString>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::Configuracao {

class TConfigFile;

class TConfigFile_Base {
public:
    explicit TConfigFile_Base(TConfigFile& owner) : FOwner(owner) {}
    virtual ~TConfigFile_Base() = default;
    TConfigFile_Base(const TConfigFile_Base&) = delete;
    TConfigFile_Base& operator=(const TConfigFile_Base&) = delete;

protected:
    TConfigFile& FOwner;
};

// [PDV]
class TConfigFile_PDV : public TConfigFile_Base {
public:
    using TConfigFile_Base::TConfigFile_Base;
    static QString Secao() { return QStringLiteral("PDV"); }

    int NumeroTerminal() const;
    void SetNumeroTerminal(int valor);
    int NumeroNFCe() const;
    void SetNumeroNFCe(int valor);  // writes only a value above the stored one
    bool Debug() const;             // GravarLogImpressora = "S"
    bool GravarXMLEnviado() const;
    void SetGravarXMLEnviado(bool valor);
    bool IBPTModoCompacto() const;
    int LinhasBuffer() const;
    bool ControlePorta() const;
    void SetControlePorta(bool valor);
    bool ImprimirLogo() const;
    void SetImprimirLogo(bool valor);
    bool CortarPapelEntreVias() const;
    void SetCortarPapelEntreVias(bool valor);
    bool CorteParcial() const;
    void SetCorteParcial(bool valor);
    int CFOPTributados() const;
    void SetCFOPTributados(int valor);
    int CFOPST() const;
    void SetCFOPST(int valor);
    int CFOPNaoTributados() const;
    void SetCFOPNaoTributados(int valor);
    bool UtilizaImpressoraA4() const;
    void SetUtilizaImpressoraA4(bool valor);
    // Money: read from the stored text exactly (the default when it is not a value).
    Kestro::Currency LimiteVendaSemIdentificacao() const;
    void SetLimiteVendaSemIdentificacao(Kestro::Currency valor);
    int DiasVerificacaoNFCeOFFLine() const;
    void SetDiasVerificacaoNFCeOFFLine(int valor);
    bool VerificarAntesEnviar() const;
    void SetVerificarAntesEnviar(bool valor);
    int TempoEsperaEnvioOffline() const;  // minutes
    void SetTempoEsperaEnvioOffline(int valor);
    bool ImprimirClienteRodape() const;
    void SetImprimirClienteRodape(bool valor);
    bool AutoAtualizar() const;
    void SetAutoAtualizar(bool valor);
    bool MostraTecladoTouch() const;
    void SetMostraTecladoTouch(bool valor);
    bool ImprimirMensagemSecaoRodape() const;
    void SetImprimirMensagemSecaoRodape(bool valor);
    QString MascaraEtiquetaBalanca() const;
    void SetMascaraEtiquetaBalanca(const QString& valor);
    int ColunasNaoFiscal() const;
    void SetColunasNaoFiscal(int valor);
    bool PerguntaEmitirCupomFiscal() const;
};

// [CONEXAO_LOCAL], [CONEXAO_SERVIDOR], [CONEXAO_TOUCH], [CONEXAO_AUTOMACAO]
class TConfigFile_Conexao : public TConfigFile_Base {
public:
    TConfigFile_Conexao(TConfigFile& owner, QString sessao) : TConfigFile_Base(owner), FSessao(std::move(sessao)) {}
    const QString& Sessao() const { return FSessao; }

    QString Ip() const;  // key "ip", default "localhost"; written as "Ip"
    void SetIp(const QString& valor);
    int Porta() const;  // key "porta", default 3050; written as "Porta"
    void SetPorta(int valor);
    QString Caminho() const;  // key "caminho", trimmed; written as "Caminho"
    void SetCaminho(const QString& valor);
    // Database user, default "sysdba" (a setting, never a constant of the code).
    QString Usuario() const;
    void SetUsuario(const QString& valor);
    // Database password: kept in the owner-only credentials file, never in the INI.
    QString Senha() const;
    void SetSenha(const QString& valor);

    // "ip/porta:caminho"
    QString GetStringConexao() const;
    // Ip is "localhost" or "127.0.0.1" (any case).
    bool IsLocal() const;

private:
    QString FSessao;
};

// [REPRESENTANTE]
class TConfigFile_Representante : public TConfigFile_Base {
public:
    using TConfigFile_Base::TConfigFile_Base;
    static QString Secao() { return QStringLiteral("REPRESENTANTE"); }
    QString NomeFantasia() const;
    void SetNomeFantasia(const QString& valor);
    QString Telefone() const;  // key "Fone"
    void SetTelefone(const QString& valor);
    QString Logomarca() const;
    void SetLogomarca(const QString& valor);
};

// [INTEGRACAO]
class TConfigFile_Integracao : public TConfigFile_Base {
public:
    using TConfigFile_Base::TConfigFile_Base;
    static QString Secao() { return QStringLiteral("INTEGRACAO"); }
    int Intervalo() const;  // seconds
    void SetIntervalo(int valor);
    bool IntegracaoRetaguarda() const;
    void SetIntegracaoRetaguarda(bool valor);
    // Legacy switches: once the database is connected both read and write IntegracaoRetaguarda.
    bool ConectarAutomacao() const;
    void SetConectarAutomacao(bool valor);
    bool EnviaDadosRetaguarda() const;
    void SetEnviaDadosRetaguarda(bool valor);
    bool UtilizaIntegracaoWS() const;
    void SetUtilizaIntegracaoWS(bool valor);
    int PortaWs() const;
    void SetPortaWs(int valor);
    // True only while UtilizaIntegracaoWS is true too; the setter stores (valor and UtilizaIntegracaoWS).
    bool BloqueioComandos() const;
    void SetBloqueioComandos(bool valor);
    // The address the local web service listens on (file key "EnderecoWS", default 127.0.0.1).
    QString EnderecoWS() const;
    void SetEnderecoWS(const QString& valor);
    // The token the local web service's callers present (a secret: kept in the
    // credentials file; empty until configured, and the service then does not start).
    QString TokenIntegracaoWS() const;
    void SetTokenIntegracaoWS(const QString& valor);
    bool UtilizaImagemProduto() const;
    void SetUtilizaImagemProduto(bool valor);
    // A stored value of 0 or less reads as 60.
    int LimiteAtrasoRetaguardaMinutos() const;
    void SetLimiteAtrasoRetaguardaMinutos(int valor);
    QString EmailContador() const;
    void SetEmailContador(const QString& valor);
    // Key with which the back office scrambles the operators' passwords (a secret:
    // kept in the credentials file; empty until configured, the program ships none).
    QString ChaveSenhasRetaguarda() const;
    void SetChaveSenhasRetaguarda(const QString& valor);
    // UltimoEnvioRetaguarda (envio) or UltimaLeituraRetaguarda, "dd/mm/yyyy hh:nn".
    QString UltimaSincronizacao(bool envio) const;
    void RegistrarSincronizacao(bool envio);
};

// [RESTAURANTE]
class TConfigFile_Restaurante : public TConfigFile_Base {
public:
    using TConfigFile_Base::TConfigFile_Base;
    static QString Secao() { return QStringLiteral("RESTAURANTE"); }
    bool UtilizaMenuRestaurante() const;
    void SetUtilizaMenuRestaurante(bool valor);
    bool UtilizaTelaSimplificada() const;
    void SetUtilizaTelaSimplificada(bool valor);
    int IntervaloMonitor() const;
    void SetIntervaloMonitor(int valor);
    int QuantidadeMesas() const;
    void SetQuantidadeMesas(int valor);
    bool TelaCheia() const;
    void SetTelaCheia(bool valor);
    QString ImpressoraGeral() const;
    void SetImpressoraGeral(const QString& valor);
    QString ImpressoraCopa() const;
    void SetImpressoraCopa(const QString& valor);
    QString ImpressoraCozinha() const;
    void SetImpressoraCozinha(const QString& valor);
    int LarguraBobina() const;  // mm
    void SetLarguraBobina(int valor);
    bool UtilizaSenha() const;
    void SetUtilizaSenha(bool valor);
    bool UtilizaObservacaoItem() const;
    void SetUtilizaObservacaoItem(bool valor);
    int TempoFechaInatividade() const;
    void SetTempoFechaInatividade(int valor);
    bool MostraTecladoVirtual() const;
    void SetMostraTecladoVirtual(bool valor);
    int BuscaDefault() const;
    void SetBuscaDefault(int valor);
    bool ImprimirAgrupado() const;
    void SetImprimirAgrupado(bool valor);
    bool AtivarLogsDetalhados() const;  // key "LogDetalhado"
    void SetAtivarLogsDetalhados(bool valor);
    int MargemTopo() const;
    void SetMargemTopo(int valor);
    int MargemRodape() const;
    void SetMargemRodape(int valor);
    int MargemEsquerda() const;
    void SetMargemEsquerda(int valor);
    int MargemDireita() const;
    void SetMargemDireita(int valor);
    // Key named by SecaoImpressora() in section RESTAURANTE_IMPRESSORA_SECAO; set that first.
    QString ImpressoraSecao() const;
    void SetImpressoraSecao(const QString& valor);
    const QString& SecaoImpressora() const { return FSecao; }
    void SetSecaoImpressora(const QString& secao) { FSecao = secao; }

private:
    QString FSecao;
};

// [BACKUP]
class TConfigFile_Backup : public TConfigFile_Base {
public:
    TConfigFile_Backup(TConfigFile& owner, QString pastaAplicacao)
        : TConfigFile_Base(owner), FPastaAplicacao(std::move(pastaAplicacao)) {}
    static QString Secao() { return QStringLiteral("BACKUP"); }
    // Empty: the executable's folder + "backup_bd". Created with its parents on every read.
    QString DiretorioBackup() const;
    void SetDiretorioBackup(const QString& valor);
    bool BackupDiario() const;  // always true
    void SetBackupDiario(bool valor);
    bool BackupSemanal() const;
    void SetBackupSemanal(bool valor);
    bool BackupMensal() const;
    void SetBackupMensal(bool valor);
    int QtBackupsManter() const;
    void SetQtBackupsManter(int valor);
    bool LogDetalhado() const;
    void SetLogDetalhado(bool valor);
    int DiaAtual() const;
    void SetDiaAtual(int valor);
    int SemanaAtual() const;
    void SetSemanaAtual(int valor);
    int MesAtual() const;
    void SetMesAtual(int valor);

private:
    QString FPastaAplicacao;
};

// [VERSOES]
class TConfigFile_Versoes : public TConfigFile_Base {
public:
    using TConfigFile_Base::TConfigFile_Base;
    QString VersaoDriverSitef() const;
    void SetVersaoDriverSitef(const QString& valor);
};

// [ENVIO ARQUIVOS]
class TConfigFile_EnvioArquivoFisco : public TConfigFile_Base {
public:
    using TConfigFile_Base::TConfigFile_Base;
    int TentativasReducaoZ() const;
    void SetTentativasReducaoZ(int valor);
    int TentativasEstoque() const;
    void SetTentativasEstoque(int valor);
};

// [SERVIDOR_MOBILE]
class TConfigFile_ServidorMobile : public TConfigFile_Base {
public:
    using TConfigFile_Base::TConfigFile_Base;
    int Porta() const;
    void SetPorta(int valor);
    bool DebugMode() const;
    void SetDebugMode(bool valor);
};

// [WEBSERVICE]
class TConfigFile_Webservice : public TConfigFile_Base {
public:
    using TConfigFile_Base::TConfigFile_Base;
    static QString Secao() { return QStringLiteral("WEBSERVICE"); }
    int TimeOut() const;  // ms
    void SetTimeOut(int valor);
    int AguardarConsultaRet() const;  // ms
    void SetAguardarConsultaRet(int valor);
    bool AjustaAguardaConsultaRet() const;
    void SetAjustaAguardaConsultaRet(bool valor);
    int IntervaloTentativas() const;  // ms
    void SetIntervaloTentativas(int valor);
    int Tentativas() const;
    void SetTentativas(int valor);
    bool Salvar() const;
    void SetSalvar(bool valor);
    bool ForcarOffLine() const;
    void SetForcarOffLine(bool valor);
    bool EnviaEmSegundoPlano() const;
    void SetEnviaEmSegundoPlano(bool valor);
    bool VerificarWSAntesAbrirCupom() const;  // key "VerificaWsAntesAbrirCupom"
};

} // namespace Kestro::PDV::Configuracao

namespace Kestro::PDV::Configuracao {
// The name the section class has always had.
using TConfiGile_ServidorMobile = TConfigFile_ServidorMobile;
} // namespace Kestro::PDV::Configuracao
