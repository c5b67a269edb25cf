/*
 * Serves one request at a time: Atender finds the service from the path, unwraps and counts the
 * message, picks the behaviour to simulate, validates, hands a TContexto to the service's method,
 * saves the state and wraps the result. Controlar changes switches and clock and reads counters
 * under the same mutex, so a control line takes effect between requests, never in the middle of
 * one. FEstado is what goes to the state file; switches, programmed behaviours, clock shift and
 * CSCs live in memory only. Delays and dropped connections are merely described in the TResposta
 * for the caller to carry out.
 */
#include "SefazSimulada.h"
#include "SefazSimuladaInterno.h"

#include "foundation/core/ArquivoAtomico.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <cstdio>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace Kestro::Teste::Simulador {

namespace {

constexpr const char* kNsSoap = "http://www.w3.org/2003/05/soap-envelope";
// The service's WSDL name is appended to this, so the final slash belongs to it.
constexpr const char* kNsWsdl = "http://www.portalfiscal.inf.br/nfe/wsdl/";

// libxml2 prints parse errors to stderr by default; these two empty handlers keep malformed test
// messages from filling it.
void Silencio(void*, const char*, ...) {}
void SilencioEstruturado(void*, xmlError*) {}

// Atender matches Nome against the path without regard to case and branches on Chave. A service
// added here also needs a branch there, since the last else sends any remaining key to Evento.
const TServico kServicos[] = {
    {"NFeStatusServico4", "status", "consStatServ", "consStatServ_v4.00.xsd"},
    {"NFeAutorizacao4", "autorizacao", "enviNFe", "enviNFe_v4.00.xsd"},
    {"NFeRetAutorizacao4", "retautorizacao", "consReciNFe", "consReciNFe_v4.00.xsd"},
    {"NFeConsultaProtocolo4", "consulta", "consSitNFe", "consSitNFe_v4.00.xsd"},
    {"NFeInutilizacao4", "inutilizacao", "inutNFe", "inutNFe_v4.00.xsd"},
    {"NFeRecepcaoEvento4", "evento", "envEvento", "envEvento_v1.00.xsd"},
};

// retorno goes in as it is, so it must already be escaped XML without a declaration of its own.
QByteArray Envelope(const QByteArray& servico, const QByteArray& retorno) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
           "<soap:Body><nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" + servico + "\">" + retorno +
           "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// A SOAP 1.2 fault: soap:Sender for what the client got wrong, soap:Receiver for the service's own failures.
QByteArray Falha(bool doCliente, const QString& motivo) {
    // The reason is escaped because it can repeat the path the client sent.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
           "<soap:Body><soap:Fault><soap:Code><soap:Value>" +
           QByteArray(doCliente ? "soap:Sender" : "soap:Receiver") +
           "</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pt-BR\">" + Escapar(motivo) +
           "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
}

TResposta RespostaFalha(int status, bool doCliente, const QString& motivo) {
    TResposta r;
    r.Status = status;
    r.Corpo = Falha(doCliente, motivo);
    return r;
}

} // namespace

TSefazSimulada::TSefazSimulada(QString pastaSchemas, QString acPem, QString arquivoEstado, QString pastaRequisicoes,
                               TConfiguracao configuracao)
    : FPastaSchemas(std::move(pastaSchemas)), FArquivoEstado(std::move(arquivoEstado)),
      FPastaRequisicoes(std::move(pastaRequisicoes)), FConfig(std::move(configuracao)) {
    // The parser is initialised before the schemas are built. From here on the members are used,
    // not the parameters they were moved from; Carregar needs FArquivoEstado already set.
    xmlInitParser();
    xmlSetGenericErrorFunc(nullptr, Silencio);
    FSchemas = std::make_unique<TSchemas>(FPastaSchemas);
    FAssinaturas = std::make_unique<TVerificadorAssinatura>(acPem);
    Carregar();
}

// Defined here because the header only forward-declares the classes held by unique_ptr, and
// deleting them needs their full types.
TSefazSimulada::~TSefazSimulada() = default;

// The shift is added to the running clock, so simulated time keeps advancing after it is set.
qint64 TSefazSimulada::Agora() const { return QDateTime::currentMSecsSinceEpoch() + FDeslocamentoMs; }

bool TSefazSimulada::AjustarRelogio(const QString& instante) {
    const qint64 alvo = Instante(instante);
    // Instante answers 0 for text it cannot read; the shift is then left as it was.
    if (alvo == 0) return false;
    FDeslocamentoMs = alvo - QDateTime::currentMSecsSinceEpoch();
    return true;
}

// Builds 15 digits: "1", the state, the two-digit UTC year and a ten-digit sequence. State 35 in
// 2024 with sequence 7 gives 135240000000007. The sequence is part of the saved state, so
// numbering goes on after a restart, and the remainder keeps it at ten digits.
QString TSefazSimulada::NovoProtocolo(int cUF, qint64 agora) {
    ++FEstado.Sequencia;
    return QStringLiteral("1%1%2%3")
        .arg(cUF, 2, 10, QChar(u'0'))
        .arg(QDateTime::fromMSecsSinceEpoch(agora, Qt::UTC).toString(QStringLiteral("yy")))
        .arg(FEstado.Sequencia % 10000000000LL, 10, 10, QChar(u'0'));
}

bool TSefazSimulada::Inutilizado(const QString& cnpj, int modelo, int serie, int numero) const {
    // Both ends of a range belong to it: 10 to 20 covers 10 and 20.
    for (const auto& i : FEstado.Inutilizacoes)
        if (i.Cnpj == cnpj && i.Modelo == modelo && i.Serie == serie && i.Inicio <= numero && numero <= i.Fim) return true;
    return false;
}

// Counted as received, whatever happens to the request afterwards.
void TSefazSimulada::Contar(TContexto& c) {
    ++FEstado.RequisicoesPorServico[QString::fromLatin1(c.Servico->Chave)];
    if (qstrcmp(c.Servico->Chave, "evento") == 0 && c.Msg)
        for (xmlNode* ev : Filhos(c.Msg, "evento"))
            ++FEstado.EventosPorTipo[Texto(Filho(ev, "infEvento"), "tpEvento")];
    if (qstrcmp(c.Servico->Chave, "autorizacao") != 0 || !c.Msg) return;
    for (xmlNode* nfe : Filhos(c.Msg, "NFe")) {
        xmlNode* inf = Filho(nfe, "infNFe");
        // The Id is "NFe" followed by the key, so three characters are dropped. A malformed key is
        // skipped below and creates no counter.
        const QString chave = Atributo(inf, "Id").mid(3);
        if (!ChaveValida(chave)) continue;
        ++FEstado.AutorizacoesPorChave[chave];
        // toInt drops leading zeros: model 65, series 001 and number 000000123 are filed as
        // CNPJ|65|1|123. Controlar builds the same text for its numero: query, so the two formats
        // must change together.
        ++FEstado.AutorizacoesPorNumero[QStringLiteral("%1|%2|%3|%4")
                                            .arg(chave.mid(6, 14))
                                            .arg(chave.mid(20, 2).toInt())
                                            .arg(chave.mid(22, 3).toInt())
                                            .arg(chave.mid(25, 9).toInt())];
    }
}

TResposta TSefazSimulada::Atender(const TRequisicao& req) {
    // Held until the answer is built, because the service methods change FEstado and the switches
    // as well.
    std::lock_guard trava(FTrava);
    // libxml2 keeps this handler per thread, so it is set on whichever thread serves the request.
    xmlSetStructuredErrorFunc(nullptr, SilencioEstruturado);
    TContexto c;
    c.Req = &req;
    c.Agora = Agora();
    ++FEstado.Requisicoes;

    QByteArray caminho = req.Caminho;
    // Reduces the path to the bare service name: "/ws/NFeAutorizacao4.asmx?wsdl" becomes
    // "NFeAutorizacao4". The query goes first, so that a '/' inside it cannot be taken for the
    // last segment.
    caminho = caminho.left(caminho.indexOf('?') < 0 ? caminho.size() : caminho.indexOf('?'));
    QByteArray nome = caminho.mid(caminho.lastIndexOf('/') + 1);
    if (nome.toLower().endsWith(".asmx")) nome.chop(5);
    for (const auto& s : kServicos)
        if (nome.compare(s.Nome, Qt::CaseInsensitive) == 0) c.Servico = &s;

    // Written before routing, so requests to unknown services are kept too, as in
    // 0007-desconhecido.txt. The number comes from the saved counter, and a file that cannot be
    // opened does not stop the request.
    if (!FPastaRequisicoes.isEmpty()) {
        QDir().mkpath(FPastaRequisicoes);
        QFile f(QDir(FPastaRequisicoes)
                    .filePath(QStringLiteral("%1-%2.txt")
                                  .arg(FEstado.Requisicoes, 4, 10, QChar(u'0'))
                                  .arg(QString::fromLatin1(c.Servico ? c.Servico->Nome : "desconhecido"))));
        if (f.open(QIODevice::WriteOnly)) f.write(req.Bruta);
    }
    if (!c.Servico) {
        Salvar();
        return RespostaFalha(404, true, QStringLiteral("Serviço não encontrado: ") + QString::fromUtf8(caminho));
    }

    // The envelope: SOAP 1.2, Body/nfeDadosMsg in the service's own namespace, the service's message.
    const QByteArray tipo = req.Cabecalhos.count("content-type") ? req.Cabecalhos.at("content-type") : QByteArray();
    // A wrong method or content type is treated like unreadable XML: envelope stays null. Only the
    // start of the type is compared, so charset and action parameters may follow it.
    TDoc envelope = req.Metodo == "POST" && tipo.startsWith("application/soap+xml") ? LerXml(req.Corpo) : nullptr;
    xmlNode* raiz = Raiz(envelope.get());
    // Each step down yields null when the one before failed, so any defect in the envelope ends as
    // a null c.Msg, which is answered further below.
    xmlNode* corpo = Eh(raiz, "Envelope") && Namespace(raiz) == kNsSoap ? Filho(raiz, "Body") : nullptr;
    xmlNode* dados = corpo ? PrimeiroElemento(corpo) : nullptr;
    const bool dadosOk = Eh(dados, "nfeDadosMsg") && Namespace(dados) == QByteArray(kNsWsdl) + c.Servico->Nome;
    xmlNode* msg = dadosOk ? PrimeiroElemento(dados) : nullptr;
    // mensagem owns the tree that c.Msg points into and must live until the service method has
    // returned.
    TDoc mensagem = Eh(msg, c.Servico->Mensagem) ? Isolar(msg) : nullptr;
    c.Msg = Raiz(mensagem.get());
    // Counting comes before the behaviour is chosen, so requests that are dropped, redirected or
    // failed on purpose still show up in the counters.
    Contar(c);

    // What happens to this request: programmed, or the standing switches.
    const QString chaveServico = QString::fromLatin1(c.Servico->Chave);
    // A programmed behaviour is used whole; the standing switches are read only when none is
    // waiting for this service.
    if (!FProgramacao.Proximo(chaveServico, c.Comportamento)) {
        c.Comportamento.AtrasoMs = FConfig.AtrasoMs;
        c.Comportamento.Fechar = FConfig.FecharAposReceber;
        c.Comportamento.Http500 = FConfig.Http500;
        c.Comportamento.Redirecionar = FConfig.Redirecionar;
        c.Comportamento.CodigoRedirecionamento = FConfig.CodigoRedirecionamento;
        // The address was copied above before it can be cleared here. With 2, the first request
        // leaves 1 and the second reaches 0 and clears the address, yet both are redirected. A
        // count of 0 never runs down.
        if (!FConfig.Redirecionar.isEmpty() && FConfig.RedirecionarVezes > 0 && --FConfig.RedirecionarVezes == 0)
            FConfig.Redirecionar.clear();
        if (auto it = FConfig.Rejeicoes.find(chaveServico); it != FConfig.Rejeicoes.end()) {
            c.Comportamento.CStat = it->second.first;
            c.Comportamento.Motivo = it->second.second;
        }
    }
    TResposta r;
    r.AtrasoMs = c.Comportamento.AtrasoMs;
    r.FecharSemResponder = c.Comportamento.Fechar || c.Comportamento.Descartar;
    // Descartar ends before the service method runs, so nothing is authorised or registered.
    // Fechar alone goes on: the work is done and saved, and only the answer is withheld, which
    // lets a test see a client that does not know its outcome.
    if (c.Comportamento.Descartar) {
        Salvar();
        return r;
    }
    // Tested before Http500, so a redirect wins when both are set.
    if (!c.Comportamento.Redirecionar.isEmpty()) {
        r = RespostaFalha(c.Comportamento.CodigoRedirecionamento, false, QStringLiteral("Movido"));
        r.Cabecalhos["Location"] = c.Comportamento.Redirecionar;
        Salvar();
        return r;
    }
    if (c.Comportamento.Http500) {
        Salvar();
        return RespostaFalha(500, false, QStringLiteral("Erro interno simulado"));
    }
    if (!c.Msg) {
        Salvar();
        // Names the outermost layer that failed: envelope, nfeDadosMsg, its namespace, then the
        // message inside.
        const QString motivo = !envelope                ? QStringLiteral("Requisição SOAP 1.2 inválida para ")
                               : !Eh(dados, "nfeDadosMsg") ? QStringLiteral("Corpo SOAP sem nfeDadosMsg para ")
                               : !dadosOk                ? QStringLiteral("Namespace de nfeDadosMsg inválido para ")
                                                         : QStringLiteral("Mensagem inesperada para ");
        TResposta f = RespostaFalha(500, true, motivo + QString::fromLatin1(c.Servico->Nome));
        // f is a fresh answer, so the delay and the closing chosen above are carried over to it.
        f.AtrasoMs = r.AtrasoMs;
        f.FecharSemResponder = r.FecharSemResponder;
        return f;
    }

    // A schema failure is not a SOAP fault here: the result travels in the context and the service
    // method still runs.
    c.SchemaOk = FSchemas->Validar(mensagem.get(), QString::fromLatin1(c.Servico->Schema));
    // A lot of reconciliation events answers to its own envelope schema.
    if (c.SchemaOk && qstrcmp(c.Servico->Chave, "evento") == 0 && LoteConciliacao(c.Msg))
        c.SchemaOk = FSchemas->Validar(mensagem.get(), QStringLiteral("envEventoEConf_v1.00.xsd"));
    // Only the first event's type is looked at, so at most one of the two extra schemas applies,
    // and only after the general one has passed.
    if (c.SchemaOk && qstrcmp(c.Servico->Chave, "evento") == 0 && LoteCancelamentoConciliacao(c.Msg))
        c.SchemaOk = FSchemas->Validar(mensagem.get(), QStringLiteral("envEventoCancEConf_v1.00.xsd"));
    QByteArray retorno;
    const QByteArray chave = c.Servico->Chave;
    if (chave == "status") retorno = StatusServico(c);
    else if (chave == "autorizacao") retorno = Autorizacao(c);
    else if (chave == "retautorizacao") retorno = RetAutorizacao(c);
    else if (chave == "consulta") retorno = Consulta(c);
    else if (chave == "inutilizacao") retorno = Inutilizacao(c);
    else retorno = Evento(c);
    // Saved before the answer is handed back, so what the client is told has already been offered
    // to the state file.
    Salvar();
    r.Corpo = Envelope(c.Servico->Nome, retorno);
    return r;
}

// Branches that answer with data or a specific error return at once; the others leave their result
// in ok for the last line.
QString TSefazSimulada::Controlar(const QString& linha) {
    std::lock_guard trava(FTrava);
    const QString chave = linha.section(u'=', 0, 0).trimmed();
    // Everything after the first '=' is kept, so a value may contain more of them:
    // "redirecionar=/x?a=b" gives "/x?a=b".
    const QString valor = linha.section(u'=', 1).trimmed();
    const bool temValor = linha.contains(u'=');
    bool ok = true;
    QString erro;
    if (chave == u"atraso-ms") FConfig.AtrasoMs = valor.toInt(&ok);
    else if (chave == u"fechar-apos-receber") FConfig.FecharAposReceber = valor == u"1";
    else if (chave == u"http500") FConfig.Http500 = valor == u"1";
    else if (chave == u"redirecionar") FConfig.Redirecionar = valor.toUtf8();
    else if (chave == u"redirecionar-codigo") {
        // Parsed into a local first, so a refused code leaves the current one in place.
        const int codigo = valor.toInt(&ok);
        ok = ok && (codigo == 301 || codigo == 302 || codigo == 303 || codigo == 307);
        if (ok) FConfig.CodigoRedirecionamento = codigo;
    } else if (chave == u"redirecionar-vezes") {
        FConfig.RedirecionarVezes = valor.toInt(&ok);
        ok = ok && FConfig.RedirecionarVezes >= 0;
        if (!ok) FConfig.RedirecionarVezes = 0;
    } else if (chave == u"em-processamento")
        FConfig.EmProcessamento = valor.toInt(&ok);
    else if (chave == u"ambiente") {
        // A refused environment falls back to 2 and does not keep the earlier one;
        // ambiente-protocolo likewise returns to 0.
        FConfig.Ambiente = valor.toInt(&ok);
        ok = ok && (FConfig.Ambiente == 1 || FConfig.Ambiente == 2);
        if (!ok) FConfig.Ambiente = 2;
    } else if (chave == u"ambiente-protocolo") {
        FConfig.AmbienteProtocolo = valor.toInt(&ok);
        ok = ok && FConfig.AmbienteProtocolo >= 0 && FConfig.AmbienteProtocolo <= 2;
        if (!ok) FConfig.AmbienteProtocolo = 0;
    } else if (chave == u"cancelamento-tardio") {
        // "sp,rj" becomes SP and RJ; an empty value gives an empty list, so no state is named.
        FConfig.CancelamentoTardio = valor.toUpper().split(u',', Qt::SkipEmptyParts);
    } else if (chave == u"csc") {
        // csc=CNPJ:ID:CSC registers one; "csc=" forgets them all.
        const QStringList p = valor.split(u':');
        const int id = p.value(1).toInt(&ok);
        if (valor.isEmpty())
            FCSCs.clear();
        else if (!ok || p.size() != 3 || !Casa(p[0], "[0-9]{14}") || p[2].isEmpty())
            return QStringLiteral("ERRO csc=CNPJ:ID:CSC");
        else
            FCSCs[p[0]][id] = p[2];
        // For "csc=" the missing id has left ok false, so it is set again to answer OK.
        ok = true;
    } else if (chave == u"limpar-rejeicoes")
        FConfig.Rejeicoes.clear();
    else if (chave == u"rejeitar") {
        const QStringList p = valor.split(u':');
        const int cStat = p.value(1).toInt(&ok);
        // "*" is refused because Atender looks rejections up by the exact service key.
        if (!ok || p.size() < 2 || !ServicoValido(p[0]) || p[0] == u"*")
            return QStringLiteral("ERRO rejeitar=SERVICO:CSTAT[:texto]");
        // The text may itself contain ':', so the remaining parts are joined again. Left empty,
        // MotivoForcado supplies the usual text for the code.
        FConfig.Rejeicoes[p[0]] = {cStat, p.size() > 2 ? p.mid(2).join(u':') : QString()};
    } else if (chave == u"programar" || chave == u"misturar") {
        const QString servico = valor.section(u':', 0, 0).trimmed();
        const QString resto = valor.section(u':', 1);
        ok = chave == u"programar" ? FProgramacao.Programar(servico, resto, erro)
                                   : FProgramacao.Misturar(servico, resto, erro);
        if (!ok) return QStringLiteral("ERRO ") + erro;
    } else if (chave == u"semente") {
        const uint s = valor.toUInt(&ok);
        if (ok) FProgramacao.Semente(s);
    } else if (chave == u"limpar-programacao") FProgramacao.Limpar();
    else if (chave == u"programados") {
        if (!ServicoValido(valor)) return QStringLiteral("ERRO serviço desconhecido: ") + valor;
        return QStringLiteral("OK %1").arg(FProgramacao.Restantes(valor));
    } else if (chave == u"relogio") {
        // A bare "relogio" only reads the clock, while "relogio=" with nothing after it is an
        // invalid instant. After setting, the answer shows the new time in UTC.
        if (temValor && !AjustarRelogio(valor)) return QStringLiteral("ERRO instante inválido: ") + valor;
        return QStringLiteral("OK ") + QDateTime::fromMSecsSinceEpoch(Agora(), Qt::UTC).toString(Qt::ISODateWithMs);
    } else if (chave == u"avancar") {
        const qint64 s = valor.toLongLong(&ok);
        // Adds to the present shift, so calls accumulate: 60 twice moves the clock 120000 ms, and
        // a negative value moves it back.
        if (ok) FDeslocamentoMs += s * 1000;
    } else if (chave == u"requisicoes") {
        if (!temValor) return QStringLiteral("OK %1").arg(FEstado.Requisicoes);
        if (ChaveValida(valor)) return QStringLiteral("OK %1").arg(FEstado.AutorizacoesPorChave[valor]);
        if (valor.startsWith(u"numero:")) {
            // numero:CNPJ:mod:serie:nNF
            const QStringList p = valor.split(u':');
            // The prefix is one of the five parts. A number not seen yet answers "OK 0", since the
            // map lookup creates a zero entry.
            if (p.size() != 5) return QStringLiteral("ERRO requisicoes=numero:CNPJ:mod:serie:nNF");
            return QStringLiteral("OK %1").arg(FEstado.AutorizacoesPorNumero[QStringLiteral("%1|%2|%3|%4").arg(
                p[1], QString::number(p[2].toInt()), QString::number(p[3].toInt()), QString::number(p[4].toInt()))]);
        }
        if (valor.startsWith(u"evento:")) return QStringLiteral("OK %1").arg(FEstado.EventosPorTipo[valor.mid(7)]);
        if (ServicoValido(valor) && valor != u"*")
            return QStringLiteral("OK %1").arg(FEstado.RequisicoesPorServico[valor]);
        return QStringLiteral("ERRO requisicoes[=CHAVE|numero:CNPJ:mod:serie:nNF|SERVICO|evento:TIPO]");
    } else if (chave == u"situacao") {
        // What the authority holds of a key: the query's code and the events registered.
        if (!ChaveValida(valor)) return QStringLiteral("ERRO situacao=CHAVE");
        const auto it = FEstado.Notas.find(valor);
        if (it == FEstado.Notas.end()) return QStringLiteral("OK 217");
        QStringList eventos;
        for (const TEventoRegistrado& e : it->second.Eventos)
            eventos << QString::number(e.Tipo);
        // trimmed() removes the space left behind when the key has no events, so the code stands
        // alone.
        return QStringLiteral("OK %1 %2").arg(CStatConsulta(it->second)).arg(eventos.join(u',')).trimmed();
    } else if (chave == u"eventos") {
        // eventos=CHAVE: the events registered for the key, "tipo:seq:nProt" joined by ','.
        if (!ChaveValida(valor)) return QStringLiteral("ERRO eventos=CHAVE");
        QStringList r;
        if (const auto n = FEstado.Notas.find(valor); n != FEstado.Notas.end())
            for (const TEventoRegistrado& e : n->second.Eventos)
                r << QStringLiteral("%1:%2:%3").arg(e.Tipo).arg(e.Sequencia).arg(e.NProt);
        // A key with no record gives an empty list here, whereas situacao answers 217 for it.
        return QStringLiteral("OK ") + r.join(u',');
    } else if (chave == u"normal") {
        // Restores every switch to its default, including environment and rejections, and drops
        // the programmed behaviours. Recorded documents and counters remain.
        FConfig = TConfiguracao();
        FProgramacao.Limpar();
    } else
        return QStringLiteral("ERRO chave desconhecida: ") + chave;
    return ok ? QStringLiteral("OK") : QStringLiteral("ERRO valor inválido: ") + valor;
}

// Called from Atender with FTrava held. An empty path keeps the state in memory only.
void TSefazSimulada::Salvar() {
    if (FArquivoEstado.isEmpty()) return;
    try {
        GravarArquivoAtomico(FArquivoEstado, QJsonDocument(FEstado.ParaJson()).toJson(QJsonDocument::Compact));
    } catch (const std::exception& e) {
        // A failed write is reported and swallowed, so the request still gets its answer.
        std::fprintf(stderr, "kestro_sefaz_simulator: estado não gravado: %s\n", e.what());
    }
}

void TSefazSimulada::Carregar() {
    QFile f(FArquivoEstado);
    // With no path or no readable file, as on a first run, the simulator starts from an empty
    // state.
    if (FArquivoEstado.isEmpty() || !f.open(QIODevice::ReadOnly)) return;
    // Content that is not valid JSON yields an empty object, which is what DeJson then receives.
    FEstado.DeJson(QJsonDocument::fromJson(f.readAll()).object());
}

} // namespace Kestro::Teste::Simulador
