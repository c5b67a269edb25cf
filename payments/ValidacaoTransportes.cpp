/*
 * Stands in for the payment and fiscal transports during local validation, answering from a
 * scenario file and counting its own log to know how far the scenario has got. A request passes
 * the fixture proof, then the scenario reading, then the count of logged lines, and its answer is
 * logged before it is returned. RegistrarTransporteSimulado repeats the proof and the reading
 * itself, so it can also be called alone. TFixtureValidacaoTransportes binds a connection and an
 * executable path to the free functions.
 */
#include "payments/ValidacaoTransportes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/database/Transacao.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "sale/JsonCompacto.h"

namespace Kestro::PDV::Pagamentos {

using namespace BancoDados;

namespace {

const QStringList RespostasPermitidas = {
    QStringLiteral("AUTORIZAR"),      QStringLiteral("REJEITAR_297"), QStringLiteral("REJEITAR_704"),
    QStringLiteral("REJEITAR_539"),   QStringLiteral("REJEITAR_215"), QStringLiteral("SEM_RESPOSTA"),
    QStringLiteral("FALHA_LOCAL"),    QStringLiteral("NAO_LOCALIZADO"), QStringLiteral("FALHA_COMUNICACAO"),
    QStringLiteral("APROVAR"),        QStringLiteral("RECUSAR"),      QStringLiteral("CANCELAR"),
    QStringLiteral("PREPARAR")};

[[noreturn]] void Recusar(const char* texto) { throw EInvalidOpException(QString::fromUtf8(texto)); }

bool Loopback(const QString& endereco) {
    return endereco == QLatin1String("127.0.0.1") || endereco == QLatin1String("::1") ||
           endereco.startsWith(QLatin1String("127.0.0.1/")) || endereco.startsWith(QLatin1String("::1/"));
}

QString Consultar(TConexao& conexao, const QString& sql) {
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    const TValor v = tx.ConsultarValor(sql);
    tx.Desfazer();
    return v.Nulo() ? QString() : v.ComoTexto().trimmed();
}

QString IdExecucao(TConexao& conexao) {
    return Consultar(conexao, QStringLiteral("select ID_EXECUCAO from TB_PDV_VALIDACAO where REGISTRO = 1"));
}

QString CaminhoLog(const QString& executavel) {
    return DiretorioExecutavel(executavel) + QString::fromLatin1(ArquivoLogTransportes);
}

} // namespace

QString DiretorioExecutavel() { return DiretorioExecutavel(Infraestrutura::CaminhoExecutavelPDV()); }

QString DiretorioExecutavel(const QString& executavel) {
    return QDir::cleanPath(QFileInfo(executavel).absolutePath()) + u'/';
}

// The variable is matched exactly, so "true" or " 1" raises instead of counting as off. With the
// mode off the connection is not touched and may be null.
bool TransportesSimulados(TConexao* conexao, const QString& executavel) {
    const QByteArray valor = qgetenv(VariavelValidacaoTransportes);
    if (valor.isEmpty() || valor == "0")
        return false;
    if (valor != "1")
        Recusar("PDV_VALIDACAO_TRANSPORTES deve ser 0 ou 1");
    ValidarFixtureSimulada(conexao, executavel);
    return true;
}

// Goes from the environment to the rows: connection, server address, database file, marker,
// issuer, terminals. The order matters at the connection check, since a null pointer must be
// refused before the transaction is opened.
void ValidarFixtureSimulada(TConexao* conexao, const QString& executavel) {
    if (qgetenv(VariavelValidacaoTransportes) != "1" ||
        !Infraestrutura::ModoValidacaoLocal(qgetenv(Infraestrutura::VariavelValidacaoLocal), executavel))
        Recusar("Transporte simulado exige validacao local explicita");
    if (!conexao || !conexao->Aberta())
        Recusar("Transporte simulado exige banco conectado");
    TTransacao tx = conexao->IniciarTransacao(TOpcoesTransacao::Leitura());
    const TValor endereco = tx.ConsultarValor(QStringLiteral(
        "select MON$REMOTE_ADDRESS from MON$ATTACHMENTS where MON$ATTACHMENT_ID = current_connection"));
    // An embedded attachment has no remote address: it is no loopback connection.
    if (endereco.Nulo() || !Loopback(endereco.ComoTexto().trimmed()))
        Recusar("Transporte simulado exige conexao loopback");
    Infraestrutura::ValidarBancoValidacaoLocal(
        executavel, tx.ConsultarValor(QStringLiteral("select MON$DATABASE_NAME from MON$DATABASE")).ComoTexto().trimmed());
    const auto marcador = tx.ConsultarRegistro(
        QStringLiteral("select TIPO, ID_EXECUCAO from TB_PDV_VALIDACAO where REGISTRO = 1"));
    if (!marcador || marcador->Texto("TIPO").trimmed() != QLatin1String("SINTETICO"))
        Recusar("Banco sem marcador sintetico de validacao");
    const QString id = marcador->Texto("ID_EXECUCAO").trimmed();
    // The length admits only the plain hyphenated form; QUuid would also parse the same id in
    // braces, which has 38 characters.
    if (id.size() != 36 || QUuid::fromString(id).isNull())
        Recusar("Identidade da fixture invalida");
    const auto empresa = tx.ConsultarRegistro(QStringLiteral("select CNPJ, UF from TB_EMPRESA where ID_EMPRESA = 1"));
    if (!empresa || empresa->Texto("CNPJ").trimmed() != QLatin1String(CNPJEmitenteSintetico) ||
        empresa->Texto("UF").trimmed() != QLatin1String("MG"))
        Recusar("Transportes simulados restritos ao emitente sintetico MG");
    // An empty table would pass the next check, which only counts rows that differ from 'H'.
    if (tx.ConsultarValor(QStringLiteral("select count(*) from TB_ECF_CONFIGURACAO")).ComoInteiro() < 1)
        Recusar("Fixture sem terminal");
    // IS DISTINCT FROM counts a NULL environment as differing; with <> the comparison would be
    // unknown and that terminal would not be counted.
    if (tx.ConsultarValor(QStringLiteral("select count(*) from TB_ECF_CONFIGURACAO where NFE_WS_TIPO_AMBIENTE is "
                                         "distinct from 'H'"))
            .ComoInteiro() > 0)
        Recusar("Transporte simulado proibido em producao");
    tx.Desfazer();
}

QJsonObject CenarioValidacao(TConexao& conexao, const QString& executavel) {
    const QString caminho = DiretorioExecutavel(executavel) + QString::fromLatin1(ArquivoCenarioValidacao);
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw EInvalidOpException(QStringLiteral("Cenario de validacao nao encontrado: ") + caminho);
    QByteArray dados = arquivo.readAll();
    if (dados.startsWith("\xEF\xBB\xBF"))
        dados.remove(0, 3);
    const QJsonDocument doc = QJsonDocument::fromJson(dados);
    if (!doc.isObject())
        Recusar("Cenario de validacao ausente ou invalido");
    const QJsonObject cenario = doc.object();
    if (cenario.value(QStringLiteral("execucao")).toString() != IdExecucao(conexao))
        Recusar("Cenario pertence a outra fixture");
    const QJsonValue caso = cenario.value(QStringLiteral("caso"));
    // Trimming serves only the blank test: the length is taken from the raw text, where 64
    // characters pass and 65 do not. The raw text is also what the log lines are matched by.
    if (!caso.isString() || caso.toString().trimmed().isEmpty() || caso.toString().size() > 64)
        Recusar("Cenario sem identificacao");
    return cenario;
}

void RegistrarTransporteSimulado(TConexao& conexao, const QString& executavel, const QString& canal,
                                 const QString& documento, const QString& acao) {
    ValidarFixtureSimulada(&conexao, executavel);
    const QJsonObject cenario = CenarioValidacao(conexao, executavel);
    Vendas::TEscritorJson json;
    json.IniciarObjeto();
    json.Chave(u"simulacao");
    json.Logico(true);
    json.Chave(u"caso");
    json.Texto(cenario.value(QStringLiteral("caso")).toString());
    json.Chave(u"canal");
    json.Texto(canal);
    json.Chave(u"documento");
    json.Texto(documento);
    json.Chave(u"acao");
    json.Texto(acao);
    json.FimObjeto();
    QFile log(CaminhoLog(executavel));
    // Each record is appended as one line, because RespostaSimulada parses the log line by line; a
    // failed write or flush raises, so that an unlogged step is not taken for done.
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append) ||
        log.write(json.Resultado().toUtf8() + "\r\n") < 0 || !log.flush())
        throw EArquivo(QStringLiteral("Falha ao gravar o log de validacao: ") + log.errorString());
}

// The log is the only memory of the position: the lines with this case and channel are counted,
// whatever their document, and the count indexes the channel's array. With ["REJEITAR_704",
// "AUTORIZAR"] the first call counts 0 and gives REJEITAR_704, the second counts 1 and gives
// AUTORIZAR, the third counts 2, is held to index 1 and gives AUTORIZAR again. Lines logged
// directly through RegistrarTransporteSimulado under the same case and channel move the position
// too.
QString RespostaSimulada(TConexao& conexao, const QString& executavel, const QString& canal,
                         const QString& documento) {
    ValidarFixtureSimulada(&conexao, executavel);
    const QJsonObject cenario = CenarioValidacao(conexao, executavel);
    const QString caso = cenario.value(QStringLiteral("caso")).toString();
    // toArray gives an empty array for an absent key or a value of another type, so a lone string
    // is refused like a missing channel.
    const QJsonArray respostas = cenario.value(canal).toArray();
    if (respostas.isEmpty())
        throw EInvalidOpException(QStringLiteral("Cenario sem resposta para ") + canal);
    int usadas = 0;
    QFile log(CaminhoLog(executavel));
    if (log.exists()) {
        if (!log.open(QIODevice::ReadOnly))
            throw EArquivo(QStringLiteral("Falha ao ler o log de validacao: ") + log.errorString());
        while (!log.atEnd()) {
            const QByteArray linha = log.readLine().trimmed();
            const QJsonDocument d = QJsonDocument::fromJson(linha);
            // A blank or cut-off line stops the step, since skipping it could make the count too
            // low and repeat an answer.
            if (!d.isObject())
                Recusar("Log de validacao invalido");
            if (d.object().value(QStringLiteral("caso")).toString() == caso &&
                d.object().value(QStringLiteral("canal")).toString() == canal)
                ++usadas;
        }
    }
    // The array is known not to be empty, so the upper bound is at least 0; an element that is no
    // string reads as empty text and fails the list below.
    const QString resposta = respostas.at(std::min<qsizetype>(usadas, respostas.size() - 1)).toString();
    if (!RespostasPermitidas.contains(resposta))
        Recusar("Resposta de simulacao nao permitida");
    // Logged before it is returned: if the writing fails, the caller gets no answer that the next
    // count would miss.
    RegistrarTransporteSimulado(conexao, executavel, canal, documento, resposta);
    return resposta;
}

TFixtureValidacaoTransportes::TFixtureValidacaoTransportes(std::shared_ptr<TConexao> conexao, QString executavel)
    : FConexao(std::move(conexao)), FExecutavel(std::move(executavel)) {}

void TFixtureValidacaoTransportes::ValidarFixtureSimulada() {
    // The namespace qualifier picks the free function, which the member's name would otherwise
    // hide; a null connection is refused there.
    Pagamentos::ValidarFixtureSimulada(FConexao.get(), FExecutavel);
}

QString TFixtureValidacaoTransportes::RespostaSimulada(const QString& canal, const QString& documento) {
    if (!FConexao)
        Recusar("Transporte simulado exige banco conectado");
    return Pagamentos::RespostaSimulada(*FConexao, FExecutavel, canal, documento);
}

QString TFixtureValidacaoTransportes::CNPJEmitenteSintetico() const {
    return QString::fromLatin1(Pagamentos::CNPJEmitenteSintetico);
}

QString TFixtureValidacaoTransportes::PastaExecutavel() const { return DiretorioExecutavel(FExecutavel); }

QByteArray TFixtureValidacaoTransportes::SenhaCertificadoValidacao() const {
    const QByteArray senha = qgetenv(VariavelSenhaCertificadoValidacao);
    return senha.isEmpty() ? QByteArray(SenhaPadraoCertificadoValidacao) : senha;
}

} // namespace Kestro::PDV::Pagamentos
