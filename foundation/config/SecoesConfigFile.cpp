/*
 * Gives each configuration section named properties by translating them into a section, a key and
 * a default passed to FOwner. The macros generate the plain getter and setter pairs; the
 * hand-written ones cover text switches, limits, credentials and settings that depend on another
 * setting. The accessors hold no copy of a value, so each read asks FOwner again. While FOwner is
 * connected, two of the integration switches are redirected to a single shared one.
 */
#include "foundation/config/SecoesConfigFile.h"

#include <QDateTime>
#include <QDir>

#include "foundation/config/ConfigFile.h"
#include "foundation/config/NumerosTexto.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/log/DiretoriosAplicativo.h"

namespace Kestro::PDV::Configuracao {

// One line per property, as in the key tables of each section.
#define KESTRO_CFG_BOOL(Classe, Nome, Chave, Padrao)                                                      \
    bool Classe::Nome() const { return FOwner.ReadBool(Secao(), QStringLiteral(Chave), Padrao); }       \
    void Classe::Set##Nome(bool valor) { FOwner.WriteBool(Secao(), QStringLiteral(Chave), valor); }
// No range check is made in either direction: a negative width or port that has been stored is
// returned as it stands, so callers need their own limits.
#define KESTRO_CFG_INT(Classe, Nome, Chave, Padrao)                                                       \
    int Classe::Nome() const { return FOwner.ReadInteger(Secao(), QStringLiteral(Chave), Padrao); }     \
    void Classe::Set##Nome(int valor) { FOwner.WriteInteger(Secao(), QStringLiteral(Chave), valor); }
// `Padrao` has to be a string literal here, because QStringLiteral does not accept a variable.
#define KESTRO_CFG_TEXTO(Classe, Nome, Chave, Padrao)                                                     \
    QString Classe::Nome() const { return FOwner.ReadString(Secao(), QStringLiteral(Chave), QStringLiteral(Padrao)); } \
    void Classe::Set##Nome(const QString& valor) { FOwner.WriteString(Secao(), QStringLiteral(Chave), valor); }

namespace {
// Sections named by constants, for the classes below that pass them directly instead of calling
// Secao(). The space in "ENVIO ARQUIVOS" is part of the stored name.
const QString SecaoVersoes = QStringLiteral("VERSOES");
const QString SecaoEnvioArquivos = QStringLiteral("ENVIO ARQUIVOS");
const QString SecaoServidorMobile = QStringLiteral("SERVIDOR_MOBILE");
} // namespace

// [PDV]
KESTRO_CFG_INT(TConfigFile_PDV, NumeroTerminal, "NumeroTerminal", 0)
int TConfigFile_PDV::NumeroNFCe() const { return FOwner.ReadInteger(Secao(), QStringLiteral("NumeroNFCe"), 0); }
// The number can only grow. With 120 stored, 119 and 120 are ignored without an error and 121 is
// written; on a key never written, which reads as 0, zero and negatives are ignored. Callers
// cannot use this to go back to an earlier number.
void TConfigFile_PDV::SetNumeroNFCe(int valor) {
    if (valor > NumeroNFCe()) FOwner.WriteInteger(Secao(), QStringLiteral("NumeroNFCe"), valor);
}
bool TConfigFile_PDV::Debug() const {
    // The key differs from the property name. Only an exact upper-case "S" turns it on: "s", "1"
    // and an empty value all count as off.
    return FOwner.ReadString(Secao(), QStringLiteral("GravarLogImpressora"), QStringLiteral("N")) == QLatin1String("S");
}
bool TConfigFile_PDV::GravarXMLEnviado() const {
    return FOwner.ReadString(Secao(), QStringLiteral("GravarXMLEnviado"), QStringLiteral("N")) == QLatin1String("S");
}
// Writes the letters the getter compares with. Going through WriteBool would store "1", which the
// getter would take as off.
void TConfigFile_PDV::SetGravarXMLEnviado(bool valor) {
    FOwner.WriteString(Secao(), QStringLiteral("GravarXMLEnviado"), valor ? QStringLiteral("S") : QStringLiteral("N"));
}
bool TConfigFile_PDV::IBPTModoCompacto() const { return FOwner.ReadBool(Secao(), QStringLiteral("IBPTModoCompacto"), true); }
int TConfigFile_PDV::LinhasBuffer() const { return FOwner.ReadInteger(Secao(), QStringLiteral("LinhasBuffer"), 0); }
// The quoted text is the stored key and the first name is the C++ property. Renaming the property
// is harmless to stored data, whereas changing the quoted text would leave existing values unread
// under the old key. The last argument is what a terminal without the key gets.
KESTRO_CFG_BOOL(TConfigFile_PDV, ControlePorta, "ControlePorta", true)
KESTRO_CFG_BOOL(TConfigFile_PDV, ImprimirLogo, "ImprimirLogo", true)
KESTRO_CFG_BOOL(TConfigFile_PDV, CortarPapelEntreVias, "CortarPapelEntreVias", true)
KESTRO_CFG_BOOL(TConfigFile_PDV, CorteParcial, "CorteParcial", false)
KESTRO_CFG_INT(TConfigFile_PDV, CFOPTributados, "CFOPTributados", 5102)
KESTRO_CFG_INT(TConfigFile_PDV, CFOPST, "CFOPST", 5405)
KESTRO_CFG_INT(TConfigFile_PDV, CFOPNaoTributados, "CFOPNaoTributados", 5102)
KESTRO_CFG_BOOL(TConfigFile_PDV, UtilizaImpressoraA4, "UtilizaImpressoraA4", false)
Kestro::Currency TConfigFile_PDV::LimiteVendaSemIdentificacao() const {
    // One value serves both cases: as text when the key is missing, and as the result when the
    // stored text is not an amount Currency accepts. A damaged value therefore gives a limit of
    // 3000, not zero or an exception.
    const Kestro::Currency padrao = Kestro::Currency::FromInt(3000);
    const QString texto = FOwner.ReadString(Secao(), QStringLiteral("LimiteVendaSemIdentificacao"), padrao.TextoInvariante());
    return Kestro::Currency::FromString(texto.trimmed()).value_or(padrao);
}
void TConfigFile_PDV::SetLimiteVendaSemIdentificacao(Kestro::Currency valor) {
    // The invariant text keeps the stored amount independent of the machine's regional settings.
    FOwner.WriteString(Secao(), QStringLiteral("LimiteVendaSemIdentificacao"), valor.TextoInvariante());
}
// Apart from the text mask, these are numbers and switches with a default for a key never written;
// "ColunasNaoFiscal", for example, then reads as 48.
KESTRO_CFG_INT(TConfigFile_PDV, DiasVerificacaoNFCeOFFLine, "DiasVerificacaoNFCeOFFLine", 7)
KESTRO_CFG_BOOL(TConfigFile_PDV, VerificarAntesEnviar, "VerificarAntesEnviar", true)
KESTRO_CFG_INT(TConfigFile_PDV, TempoEsperaEnvioOffline, "TempoEsperaEnvioOffline", 1)
KESTRO_CFG_BOOL(TConfigFile_PDV, ImprimirClienteRodape, "ImprimirClienteRodape", true)
KESTRO_CFG_BOOL(TConfigFile_PDV, AutoAtualizar, "AutoAtualizar", true)
KESTRO_CFG_BOOL(TConfigFile_PDV, MostraTecladoTouch, "MostraTecladoTouch", false)
KESTRO_CFG_BOOL(TConfigFile_PDV, ImprimirMensagemSecaoRodape, "ImprimirMensagemSecaoRodape", false)
KESTRO_CFG_TEXTO(TConfigFile_PDV, MascaraEtiquetaBalanca, "MascaraEtiquetaBalanca", "")
KESTRO_CFG_INT(TConfigFile_PDV, ColunasNaoFiscal, "ColunasNaoFiscal", 48)
bool TConfigFile_PDV::PerguntaEmitirCupomFiscal() const {
    // Has no setter beside it: in this section some values are only read through the properties
    // and must be stored by other means.
    return FOwner.ReadBool(Secao(), QStringLiteral("PerguntaEmitirCupomFiscal"), false);
}

// Connection sections: read "ip/porta/caminho", write "Ip/Porta/Caminho".
QString TConfigFile_Conexao::Ip() const { return FOwner.ReadString(FSessao, QStringLiteral("ip"), QStringLiteral("localhost")); }
// The key written differs in letter case from the one read, here and for the port and path. The
// pairs depend on a store that ignores case in keys; with an exact comparison a saved value would
// not be read back.
void TConfigFile_Conexao::SetIp(const QString& valor) { FOwner.WriteString(FSessao, QStringLiteral("Ip"), valor); }
// 3050 is the standard Firebird port.
int TConfigFile_Conexao::Porta() const { return FOwner.ReadInteger(FSessao, QStringLiteral("porta"), 3050); }
void TConfigFile_Conexao::SetPorta(int valor) { FOwner.WriteInteger(FSessao, QStringLiteral("Porta"), valor); }
// Trimmed on reading, so blanks around a hand-typed path do not end up in the connection string.
QString TConfigFile_Conexao::Caminho() const { return FOwner.ReadString(FSessao, QStringLiteral("caminho"), {}).trimmed(); }
void TConfigFile_Conexao::SetCaminho(const QString& valor) { FOwner.WriteString(FSessao, QStringLiteral("Caminho"), valor); }
QString TConfigFile_Conexao::Usuario() const {
    return FOwner.ReadString(FSessao, QStringLiteral("Usuario"), QStringLiteral("sysdba"));
}
void TConfigFile_Conexao::SetUsuario(const QString& valor) { FOwner.WriteString(FSessao, QStringLiteral("Usuario"), valor); }
// The password goes through Credenciais() under the same section name, not through the text
// operations the other fields use. Reading it with ReadString would bypass that object.
QString TConfigFile_Conexao::Senha() const { return FOwner.Credenciais().Ler(FSessao, QStringLiteral("Senha")); }
void TConfigFile_Conexao::SetSenha(const QString& valor) { FOwner.Credenciais().Gravar(FSessao, QStringLiteral("Senha"), valor); }
QString TConfigFile_Conexao::GetStringConexao() const {
    // Produces Firebird's host/port:path form. With the defaults and the path /dados/pdv.fdb the
    // result is "localhost/3050:/dados/pdv.fdb".
    return QStringLiteral("%1/%2:%3").arg(Ip()).arg(Porta()).arg(Caminho());
}
bool TConfigFile_Conexao::IsLocal() const {
    // Compares text only and resolves no names. "LOCALHOST" counts as local, but the machine's own
    // name, its network address or "::1" do not.
    const QString ip = Ip();
    return ip.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || ip == QLatin1String("127.0.0.1");
}

// [REPRESENTANTE]
KESTRO_CFG_TEXTO(TConfigFile_Representante, NomeFantasia, "NomeFantasia", "")
KESTRO_CFG_TEXTO(TConfigFile_Representante, Telefone, "Fone", "")
KESTRO_CFG_TEXTO(TConfigFile_Representante, Logomarca, "Logomarca", "")

// [INTEGRACAO]
KESTRO_CFG_INT(TConfigFile_Integracao, Intervalo, "Intervalo", 10)
KESTRO_CFG_BOOL(TConfigFile_Integracao, IntegracaoRetaguarda, "IntegracaoRetaguarda", false)
bool TConfigFile_Integracao::ConectarAutomacao() const {
    // With the database connected, this and EnviaDadosRetaguarda both answer from
    // IntegracaoRetaguarda. Their separate keys matter only while it is not connected.
    if (FOwner.Conectado()) return IntegracaoRetaguarda();
    return FOwner.ReadBool(Secao(), QStringLiteral("ConectaAutomacao"), false);
}
void TConfigFile_Integracao::SetConectarAutomacao(bool valor) {
    // While connected, this also changes what EnviaDadosRetaguarda returns, as both share one
    // switch: setting false here stops both.
    if (FOwner.Conectado()) return SetIntegracaoRetaguarda(valor);
    FOwner.WriteBool(Secao(), QStringLiteral("ConectaAutomacao"), valor);
}
bool TConfigFile_Integracao::EnviaDadosRetaguarda() const {
    if (FOwner.Conectado()) return IntegracaoRetaguarda();
    return FOwner.ReadBool(Secao(), QStringLiteral("EnviaDadosRetaguarda"), false);
}
void TConfigFile_Integracao::SetEnviaDadosRetaguarda(bool valor) {
    // The same redirection as in SetConectarAutomacao. If a caller sets the two properties to
    // different values while connected, the last call decides for both.
    if (FOwner.Conectado()) return SetIntegracaoRetaguarda(valor);
    FOwner.WriteBool(Secao(), QStringLiteral("EnviaDadosRetaguarda"), valor);
}
// The property PortaWs is stored as "PortaWS"; the quoted spelling is the one to look for in the
// data.
KESTRO_CFG_BOOL(TConfigFile_Integracao, UtilizaIntegracaoWS, "UtilizaIntegracaoWS", false)
KESTRO_CFG_INT(TConfigFile_Integracao, PortaWs, "PortaWS", 8080)
bool TConfigFile_Integracao::BloqueioComandos() const {
    // The stored switch counts only while UtilizaIntegracaoWS is on, so turning the web service
    // off lifts the block without touching its key.
    return FOwner.ReadBool(Secao(), QStringLiteral("BloqueiaMenusComando"), false) && UtilizaIntegracaoWS();
}
void TConfigFile_Integracao::SetBloqueioComandos(bool valor) {
    // Stores false when the web service is off, whatever the caller asked. Set UtilizaIntegracaoWS
    // first: asking for the block before that loses the request, and enabling the service later
    // does not restore it.
    FOwner.WriteBool(Secao(), QStringLiteral("BloqueiaMenusComando"), valor && UtilizaIntegracaoWS());
}
// The default address is the loopback one, so a terminal with no address set looks for the service
// on its own machine.
KESTRO_CFG_TEXTO(TConfigFile_Integracao, EnderecoWS, "EnderecoWS", "127.0.0.1")
KESTRO_CFG_TEXTO(TConfigFile_Integracao, TokenIntegracaoWS, "TokenIntegracaoWS", "")
KESTRO_CFG_BOOL(TConfigFile_Integracao, UtilizaImagemProduto, "UtilizaImagemProduto", false)
int TConfigFile_Integracao::LimiteAtrasoRetaguardaMinutos() const {
    const int v = FOwner.ReadInteger(Secao(), QStringLiteral("LimiteAtrasoRetaguardaMinutos"), 60);
    // Zero and negative values read as 60, so 0 cannot be used to mean "no limit".
    return v <= 0 ? 60 : v;
}
void TConfigFile_Integracao::SetLimiteAtrasoRetaguardaMinutos(int valor) {
    // Stores the number as given; the correction happens on reading. After setting -5 the key
    // holds -5 and the getter returns 60.
    FOwner.WriteInteger(Secao(), QStringLiteral("LimiteAtrasoRetaguardaMinutos"), valor);
}
KESTRO_CFG_TEXTO(TConfigFile_Integracao, EmailContador, "EmailContador", "")
KESTRO_CFG_TEXTO(TConfigFile_Integracao, ChaveSenhasRetaguarda, "ChaveSenhasRetaguarda", "")
QString TConfigFile_Integracao::UltimaSincronizacao(bool envio) const {
    // `envio` selects one of two independent keys, and the result is empty when that direction has
    // never been recorded.
    return FOwner.ReadString(Secao(), envio ? QStringLiteral("UltimoEnvioRetaguarda") : QStringLiteral("UltimaLeituraRetaguarda"), {});
}
void TConfigFile_Integracao::RegistrarSincronizacao(bool envio) {
    // Stores the moment as text to the minute, such as "05/03/2024 14:07". Day comes first, so
    // these texts do not sort by date and have to be parsed before being compared.
    FOwner.WriteString(Secao(),
                       envio ? QStringLiteral("UltimoEnvioRetaguarda") : QStringLiteral("UltimaLeituraRetaguarda"),
                       Kestro::Relogio::Agora().toString(QStringLiteral("dd/MM/yyyy hh:mm")));
}

// [RESTAURANTE]
KESTRO_CFG_BOOL(TConfigFile_Restaurante, UtilizaMenuRestaurante, "UtilizaMenuRestaurante", false)
KESTRO_CFG_BOOL(TConfigFile_Restaurante, UtilizaTelaSimplificada, "UtilizaTelaSimplificada", true)
KESTRO_CFG_INT(TConfigFile_Restaurante, IntervaloMonitor, "IntervaloMonitor", 5)
KESTRO_CFG_INT(TConfigFile_Restaurante, QuantidadeMesas, "QuantidadeMesas", 50)
KESTRO_CFG_BOOL(TConfigFile_Restaurante, TelaCheia, "TelaCheia", false)
KESTRO_CFG_TEXTO(TConfigFile_Restaurante, ImpressoraGeral, "ImpressoraGeral", "")
KESTRO_CFG_TEXTO(TConfigFile_Restaurante, ImpressoraCopa, "ImpressoraCopa", "")
KESTRO_CFG_TEXTO(TConfigFile_Restaurante, ImpressoraCozinha, "ImpressoraCozinha", "")
KESTRO_CFG_INT(TConfigFile_Restaurante, LarguraBobina, "LarguraBobina", 80)
KESTRO_CFG_BOOL(TConfigFile_Restaurante, UtilizaSenha, "UtilizaSenha", false)
KESTRO_CFG_BOOL(TConfigFile_Restaurante, UtilizaObservacaoItem, "UtilizaObservacaoItem", false)
KESTRO_CFG_INT(TConfigFile_Restaurante, TempoFechaInatividade, "TempoFechaInatividade", 15)
KESTRO_CFG_BOOL(TConfigFile_Restaurante, MostraTecladoVirtual, "MostraTecladoVirtual", true)
KESTRO_CFG_INT(TConfigFile_Restaurante, BuscaDefault, "BuscaDefault", 0)
KESTRO_CFG_BOOL(TConfigFile_Restaurante, ImprimirAgrupado, "ImprimirAgrupado", false)
KESTRO_CFG_BOOL(TConfigFile_Restaurante, AtivarLogsDetalhados, "LogDetalhado", false)
KESTRO_CFG_INT(TConfigFile_Restaurante, MargemTopo, "MargemTopo", 0)
KESTRO_CFG_INT(TConfigFile_Restaurante, MargemRodape, "MargemRodape", 0)
KESTRO_CFG_INT(TConfigFile_Restaurante, MargemEsquerda, "MargemEsquerda", 0)
KESTRO_CFG_INT(TConfigFile_Restaurante, MargemDireita, "MargemDireita", 0)
QString TConfigFile_Restaurante::ImpressoraSecao() const {
    // The usual roles are turned round: the section is fixed and FSecao is the key. Each FSecao
    // value thus has its own printer entry in one shared section, and an empty result means none
    // is set.
    return FOwner.ReadString(QStringLiteral("RESTAURANTE_IMPRESSORA_SECAO"), FSecao, {});
}
void TConfigFile_Restaurante::SetImpressoraSecao(const QString& valor) {
    FOwner.WriteString(QStringLiteral("RESTAURANTE_IMPRESSORA_SECAO"), FSecao, valor);
}

// [BACKUP]
QString TConfigFile_Backup::DiretorioBackup() const {
    QString pasta = FOwner.ReadString(Secao(), QStringLiteral("DiretorioBackup"), {}).trimmed();
    // The folder name is joined directly, so FPastaAplicacao has to end in a separator:
    // "/opt/pdv/" gives "/opt/pdv/backup_bd", while "/opt/pdv" would give "/opt/pdvbackup_bd". A
    // value of blanks counts as unset because of the trim above.
    if (pasta.isEmpty()) pasta = FPastaAplicacao + QStringLiteral("backup_bd");
    // The caller gets what GarantirPasta returns, which need not be the stored text.
    return Infraestrutura::GarantirPasta(pasta);
}
void TConfigFile_Backup::SetDiretorioBackup(const QString& valor) {
    FOwner.WriteString(Secao(), QStringLiteral("DiretorioBackup"), valor);
}
// The answer is fixed and does not consult the key that SetBackupDiario writes, so storing false
// there does not change what callers see.
bool TConfigFile_Backup::BackupDiario() const { return true; }
void TConfigFile_Backup::SetBackupDiario(bool valor) { FOwner.WriteBool(Secao(), QStringLiteral("BackupDiario"), valor); }
// The default of -1 on the last three cannot be a calendar number, so a caller can tell a key
// never written from a recorded day, week or month.
KESTRO_CFG_BOOL(TConfigFile_Backup, BackupSemanal, "BackupSemanal", true)
KESTRO_CFG_BOOL(TConfigFile_Backup, BackupMensal, "BackupMensal", false)
KESTRO_CFG_INT(TConfigFile_Backup, QtBackupsManter, "QtBackupsManter", 15)
KESTRO_CFG_BOOL(TConfigFile_Backup, LogDetalhado, "LogDetalhado", false)
KESTRO_CFG_INT(TConfigFile_Backup, DiaAtual, "DiaAtual", -1)
KESTRO_CFG_INT(TConfigFile_Backup, SemanaAtual, "SemanaAtual", -1)
KESTRO_CFG_INT(TConfigFile_Backup, MesAtual, "MesAtual", -1)

// [VERSOES], [ENVIO ARQUIVOS], [SERVIDOR_MOBILE]
QString TConfigFile_Versoes::VersaoDriverSitef() const { return FOwner.ReadString(SecaoVersoes, QStringLiteral("VersaoDriverSitef"), {}); }
// Uses the section constant directly, as the getter does; both must name the same section and key
// or the saved version would not be found again.
void TConfigFile_Versoes::SetVersaoDriverSitef(const QString& valor) {
    FOwner.WriteString(SecaoVersoes, QStringLiteral("VersaoDriverSitef"), valor);
}
// Counts from 0 when nothing is stored. The class only loads and saves the number; adding one or
// resetting it is up to the caller.
int TConfigFile_EnvioArquivoFisco::TentativasReducaoZ() const {
    return FOwner.ReadInteger(SecaoEnvioArquivos, QStringLiteral("TentativasReducaoZ"), 0);
}
void TConfigFile_EnvioArquivoFisco::SetTentativasReducaoZ(int valor) {
    FOwner.WriteInteger(SecaoEnvioArquivos, QStringLiteral("TentativasReducaoZ"), valor);
}
// Kept under its own key, so the stock attempts and the TentativasReducaoZ ones advance and reset
// independently.
int TConfigFile_EnvioArquivoFisco::TentativasEstoque() const {
    return FOwner.ReadInteger(SecaoEnvioArquivos, QStringLiteral("TentativasEstoque"), 0);
}
void TConfigFile_EnvioArquivoFisco::SetTentativasEstoque(int valor) {
    FOwner.WriteInteger(SecaoEnvioArquivos, QStringLiteral("TentativasEstoque"), valor);
}
// Shares the default 8080 with the integration section's PortaWs, but the two are stored
// separately and changing one does not move the other.
int TConfigFile_ServidorMobile::Porta() const { return FOwner.ReadInteger(SecaoServidorMobile, QStringLiteral("Porta"), 8080); }
void TConfigFile_ServidorMobile::SetPorta(int valor) { FOwner.WriteInteger(SecaoServidorMobile, QStringLiteral("Porta"), valor); }
bool TConfigFile_ServidorMobile::DebugMode() const { return FOwner.ReadBool(SecaoServidorMobile, QStringLiteral("DebugMode"), false); }
void TConfigFile_ServidorMobile::SetDebugMode(bool valor) { FOwner.WriteBool(SecaoServidorMobile, QStringLiteral("DebugMode"), valor); }

// [WEBSERVICE]
KESTRO_CFG_INT(TConfigFile_Webservice, TimeOut, "TimeOut", 60000)
KESTRO_CFG_INT(TConfigFile_Webservice, AguardarConsultaRet, "AguardarConsultaRet", 15000)
KESTRO_CFG_BOOL(TConfigFile_Webservice, AjustaAguardaConsultaRet, "AjustaAguardaConsultaRet", true)
KESTRO_CFG_INT(TConfigFile_Webservice, IntervaloTentativas, "IntervaloTentativas", 10000)
KESTRO_CFG_INT(TConfigFile_Webservice, Tentativas, "Tentativas", 10)
KESTRO_CFG_BOOL(TConfigFile_Webservice, Salvar, "Salvar", false)
KESTRO_CFG_BOOL(TConfigFile_Webservice, ForcarOffLine, "ForcarOffLine", false)
KESTRO_CFG_BOOL(TConfigFile_Webservice, EnviaEmSegundoPlano, "EnviaEmSegundoPlano", true)
bool TConfigFile_Webservice::VerificarWSAntesAbrirCupom() const {
    // The key begins with "Verifica", unlike the property name. It defaults to true, so the check
    // is on until a terminal stores otherwise.
    return FOwner.ReadBool(Secao(), QStringLiteral("VerificaWsAntesAbrirCupom"), true);
}

} // namespace Kestro::PDV::Configuracao
