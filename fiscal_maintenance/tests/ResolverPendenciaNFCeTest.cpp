// How a pending NFC-e is resolved, one row per road, and when marked
// legacy coupons form one batch tax review.
#include <gtest/gtest.h>

#include <optional>

#include "fiscal_maintenance/ResolverPendenciaNFCe.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal::Manutencao {
namespace {

using Correcoes::TItemRevisaoCFOP;
using Correcoes::TRevisaoCFOPLegado;

// Feeds ResolverPendencia a coupon and scripted operations, then compares the situation, the
// guidance text and the ordered log of calls. A sale found by BuscarVenda takes the processing
// road; an empty one takes the legacy road, which starts by diagnosing the stored XML. The
// remaining tests check the text of an item diagnosis and the rules by which marked coupons form a
// batch or none at all. The key is 44 digits long, and the batch tests show that a shorter one is
// not accepted there.
const QString Chave = QString(44, QLatin1Char('3'));

TRetornoFiscal Retorno(TTipoRetornoFiscal tipo, int cstat, const QString& protocolo = {},
                       const QString& mensagem = {}) {
    TRetornoFiscal t;
    t.Tipo = tipo;
    t.CStat = cstat;
    t.Protocolo = protocolo;
    t.Mensagem = mensagem;
    return t;
}

TResultadoProcessamentoNFCe Processamento(TSituacaoProcessamentoNFCe situacao, const QString& mensagem = {},
                                          const QString& protocolo = {}) {
    TResultadoProcessamentoNFCe r;
    r.Situacao = situacao;
    r.Mensagem = mensagem;
    r.Protocolo = protocolo;
    return r;
}

// Scripted operations: each optional answer assigns its closure; every call is logged.
struct TOperacoesRoteiro {
    // Returned by BuscarVenda. Left empty it sends the coupon down the legacy road; "V1" selects
    // the persisted sale.
    QString Venda;
    QList<TResultadoProcessamentoNFCe> Processamentos; // one per call, the last repeated
    // Three states: unset leaves the operation unassigned, false means it does not apply, true
    // means it dealt with the case and SituacaoCRT holds the outcome.
    std::optional<bool> CRT;
    TSituacaoResolucaoPendencia SituacaoCRT = rpIntervencao;
    std::optional<QString> Revisao;
    std::optional<bool> RevisaoAplicou;
    // The default lets a legacy case go straight to the query, so cases about sending need not
    // script a diagnosis.
    QList<TSituacaoXMLLegado> Diagnosticos{xlConsultarOuEnviar};
    std::optional<bool> Identidade;
    std::optional<bool> Historico;
    std::optional<bool> Arquivos;
    std::optional<QString> ChavesDivergentes;
    std::optional<QString> RejeicaoItem;
    // The import operation is assigned in every case, so whether it runs depends on the coupon's
    // ImportacaoPermitida and on the earlier recovery steps.
    bool Importa = false;
    // By default the key is not found, the answer after which the resolver may go on to a tax
    // correction.
    QList<TRetornoFiscal> Recuperacoes{Retorno(rfNaoLocalizado, 217)};
    bool CorrigeICMS = false;
    std::optional<bool> Tributacao;
    std::optional<bool> Conciliacao;
    std::optional<TRetornoFiscal> Reassinatura;
    // Holds calls in the order made. Closures that just answer a question, such as BuscarVenda or
    // IdentidadeLegadaConfirmada, leave no entry, so an empty list does not prove they were not
    // asked.
    QStringList Chamadas;

    template <class T>
    static T Proximo(QList<T>& fila) {
        // Consumes the script from the front but keeps the last answer: {a, b} yields a, b, b. The
        // list must not be empty, since first() needs an element; Processamentos starts empty, so
        // a case that reaches processing has to fill it.
        return fila.size() > 1 ? fila.takeFirst() : fila.first();
    }

    // The closures capture this, so the script object must outlive the operations returned. An
    // optional left unset leaves its std::function empty, which is how a case says that the
    // terminal lacks that operation.
    TOperacoesResolverPendencia Operacoes() {
        TOperacoesResolverPendencia op;
        op.BuscarVenda = [this] { return Venda; };
        op.ProcessarVenda = [this](const QString& v) {
            Chamadas << QStringLiteral("Processar ") + v;
            return Proximo(Processamentos);
        };
        if (CRT)
            op.RegularizarCRT = [this](const QString&, const QString& id, TResultadoResolucaoPendencia& r) {
                Chamadas << QStringLiteral("CRT ") + id;
                // The result is filled even when the answer is false. The case where the CRT does
                // not apply thereby also checks that this text does not leak into the final
                // guidance.
                r.Situacao = SituacaoCRT;
                r.Orientacao =
                    QStringLiteral("Rejeicao 180 exige confirmar o regime fiscal da venda com o supervisor.");
                return *CRT;
            };
        if (Revisao)
            op.RevisarXMLManual = [this](const QString& v) {
                // On the legacy road the sale is empty, which is why one case there expects
                // "Revisar " with nothing after the space.
                Chamadas << QStringLiteral("Revisar ") + v;
                return *Revisao;
            };
        if (RevisaoAplicou) op.RevisaoAplicouCorrecao = [this] { return *RevisaoAplicou; };
        op.DiagnosticarXML = [this] {
            Chamadas << QStringLiteral("Diagnosticar");
            return Proximo(Diagnosticos);
        };
        if (Identidade) op.IdentidadeLegadaConfirmada = [this] { return *Identidade; };
        if (Historico)
            op.RecuperarXMLDoHistorico = [this] {
                Chamadas << QStringLiteral("Historico");
                return *Historico;
            };
        if (Arquivos)
            op.RecuperarXMLDeArquivos = [this] {
                Chamadas << QStringLiteral("Arquivos");
                return *Arquivos;
            };
        if (ChavesDivergentes) op.DiagnosticarChavesDivergentes = [this] { return *ChavesDivergentes; };
        if (RejeicaoItem) op.DiagnosticarRejeicaoItem = [this] { return *RejeicaoItem; };
        op.ImportarOriginal = [this] {
            Chamadas << QStringLiteral("Importar");
            return Importa;
        };
        op.RecuperarLegado = [this](bool enviar, bool completar) {
            // The flags print as 1 or 0, so "Recuperar 1 0" is a call that may send and does not
            // complete a protocol.
            Chamadas << QStringLiteral("Recuperar %1 %2").arg(enviar).arg(completar);
            return Proximo(Recuperacoes);
        };
        // The correction returns nothing, so its reason is logged instead; the log then shows both
        // that it ran and which justification the resolver gave.
        if (CorrigeICMS) op.CorrigirICMSTotalLegado = [this](const QString& motivo) { Chamadas << motivo; };
        if (Tributacao)
            op.RegularizarTributacaoLegada = [this] {
                Chamadas << QStringLiteral("Tributacao");
                return *Tributacao;
            };
        if (Conciliacao) op.ConciliarLegado = [this] { return *Conciliacao; };
        if (Reassinatura)
            op.ReassinarLegado = [this] {
                Chamadas << QStringLiteral("Reassinar");
                return *Reassinatura;
            };
        return op;
    }
};

// The baseline is a coupon that may proceed: NFC-e, finalised, with number and series, and without
// protocol or tax rejection. A case changes just the field it is about.
TCupomParaResolver CupomFinalizado() {
    TCupomParaResolver c;
    c.Chave = Chave;
    c.NFCe = true;
    c.Finalizado = true;
    c.TemNumeroESerie = true;
    return c;
}

struct TCasoResolucao {
    const char* Nome;
    // Receives both the coupon and the script, so a case can alter its input and the answers
    // together before the resolver runs.
    std::function<void(TCupomParaResolver&, TOperacoesRoteiro&)> Preparar;
    TSituacaoResolucaoPendencia Situacao;
    // Empty means the resolver gives no text of its own; in many legacy cases the kept fiscal
    // answer carries the information instead.
    QString Orientacao;
    QStringList Chamadas;
    int RetornoCStat = -1; // -1: no legacy answer kept
};

const QString Autorizada = QStringLiteral("Autorizada. Protocolo 135260000000001.");
const QString Protocolo = QStringLiteral("135260000000001");
// Also serves as the marker for XMLOriginalAusente in the legacy loop, so the text and that flag
// must change together.
const QString TextoXMLAusente = QStringLiteral(
    "O XML original não foi encontrado no histórico nem nos arquivos do PDV. Se localizar o arquivo, selecione somente "
    "esta nota e abra Resolver pendência para importá-lo. Se o arquivo continuar ausente, peça ao supervisor para "
    "comprovar descrição, NCM, CEST, CSOSN e pagamentos da venda com o suporte.");
const QString TextoRejeicaoPendente = QStringLiteral(
    "Rejeição %1 ainda pendente. Peça ao supervisor para conferir os dados fiscais da venda. Use Copiar diagnóstico "
    "para suporte se a correção não estiver disponível.");
// Must match the reason the resolver passes to the ICMS correction, because the scripted closure
// logs it word for word.
const QString MotivoICMS = QStringLiteral("Recalculo do ICMS total a partir dos itens do XML original assinado");

// The document id is what the CRT operation receives, hence "CRT DOC-1" in the expected calls. An
// empty action leaves the corrections open.
TResultadoProcessamentoNFCe Intervencao(const QString& mensagem, const QString& acao = {}) {
    TResultadoProcessamentoNFCe r = Processamento(pnIntervencao, mensagem);
    r.IDDocumento = QStringLiteral("DOC-1");
    r.Acao = acao;
    return r;
}

TEST(ResolverPendencia, VendaPersistida) {
    // This is the expected log entry for one processing call, not to be confused with Autorizada,
    // the guidance text with the protocol.
    const QString autorizada = QStringLiteral("Processar V1");
    const QList<TCasoResolucao> casos = {
        {"autorizada antes da intervencao",
         [](auto&, auto& o) { o.Processamentos = {Processamento(pnAutorizada, {}, Protocolo)}; },
         rpConcluida,
         Autorizada,
         {autorizada}},
        {"aguardando consulta fica em intervencao com a mensagem",
         [](auto&, auto& o) {
             // A result still waiting for its query is not a success: its own message is passed on
             // and processing is not repeated.
             o.Processamentos = {Processamento(pnAguardandoConsulta, QStringLiteral("Consulta adiada."))};
         },
         rpIntervencao,
         QStringLiteral("Consulta adiada."),
         {autorizada}},
        {"ocupada sem mensagem",
         [](auto&, auto& o) { o.Processamentos = {Processamento(pnOcupada)}; },
         rpIntervencao,
         QStringLiteral("Regularizacao ainda nao concluida. Confira a reserva e o resultado fiscal da nota."),
         {autorizada}},
        {"REASSINAR nao tenta corrigir",
         [](auto&, auto& o) {
             // The action closes the road to corrections. CRT and Revisao are both offered below,
             // so the single expected call shows that neither was tried.
             o.Processamentos = {Intervencao(QStringLiteral("Reassine a NFC-e."), QStringLiteral("REASSINAR"))};
             o.CRT = true;
             o.Revisao = QStringLiteral("revisao");
         },
         rpIntervencao,
         QStringLiteral("Reassine a NFC-e."),
         {autorizada}},
        {"CRT 180 devolvido a fila e processado de novo",
         [](auto&, auto& o) {
             // Two answers for two passes: the first asks for intervention, the CRT step puts the
             // sale back in the queue, and the second pass is authorised.
             o.Processamentos = {Intervencao(QStringLiteral("Rejeicao 180")),
                                 Processamento(pnAutorizada, {}, Protocolo)};
             o.CRT = true;
             o.SituacaoCRT = rpNaFila;
         },
         rpConcluida,
         Autorizada,
         {autorizada, QStringLiteral("CRT DOC-1"), autorizada}},
        {"CRT 180 recusado pelo supervisor",
         [](auto&, auto& o) {
             // SituacaoCRT keeps its default rpIntervencao, so a true answer here means handled
             // but refused. The resolver stops with that text and does not reach the manual
             // revision.
             o.Processamentos = {Intervencao(QStringLiteral("Rejeicao 180"))};
             o.CRT = true;
             o.Revisao = QStringLiteral("nao chega aqui");
         },
         rpIntervencao,
         QStringLiteral("Rejeicao 180 exige confirmar o regime fiscal da venda com o supervisor."),
         {autorizada, QStringLiteral("CRT DOC-1")}},
        {"CRT nao se aplica e a revisao manual aplicou a correcao",
         [](auto&, auto& o) {
             o.Processamentos = {Intervencao(QStringLiteral("Rejeicao 532")),
                                 Processamento(pnAutorizada, {}, Protocolo)};
             // False passes the sale on to the manual revision. As that one reports an applied
             // correction, the sale is processed a second time.
             o.CRT = false;
             o.Revisao = QStringLiteral("Revisao manual encerrada.");
             o.RevisaoAplicou = true;
         },
         rpConcluida,
         Autorizada,
         {autorizada, QStringLiteral("CRT DOC-1"), QStringLiteral("Revisar V1"), autorizada}},
        {"revisao manual sem correcao",
         [](auto&, auto& o) {
             o.Processamentos = {Intervencao(QStringLiteral("Rejeicao 532"))};
             o.Revisao = QStringLiteral("Revisao manual encerrada.");
             // Without an applied correction there is no second pass, and the revision's own text
             // becomes the guidance.
             o.RevisaoAplicou = false;
         },
         rpIntervencao,
         QStringLiteral("Revisao manual encerrada."),
         {autorizada, QStringLiteral("Revisar V1")}},
        {"sem revisao: a mensagem do processamento",
         [](auto&, auto& o) {
             o.Processamentos = {Intervencao(QStringLiteral("Rejeicao 999"))};
             // The revision runs but has nothing to say, so the guidance falls back to the message
             // of the processing result.
             o.Revisao = QString();
         },
         rpIntervencao,
         QStringLiteral("Rejeicao 999"),
         {autorizada, QStringLiteral("Revisar V1")}},
        {"intervencao sem mensagem",
         [](auto&, auto& o) { o.Processamentos = {Intervencao({})}; },
         rpIntervencao,
         QStringLiteral("Confira o resultado fiscal desta venda antes de tentar novamente."),
         {autorizada}},
        {"venda nao finalizada nada faz",
         [](auto& c, auto& o) {
             // An authorisation is scripted, yet the empty call list shows that an unfinished sale
             // is stopped before processing.
             c.Finalizado = false;
             o.Processamentos = {Processamento(pnAutorizada, {}, Protocolo)};
         },
         rpSemAcao,
         QString(),
         {}},
    };
    for (const TCasoResolucao& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        TCupomParaResolver cupom = CupomFinalizado();
        // A new script for each case, because Proximo() removes answers and the call log grows.
        TOperacoesRoteiro roteiro;
        roteiro.Venda = QStringLiteral("V1");
        caso.Preparar(cupom, roteiro);
        const TResultadoResolucaoPendencia r = ResolverPendencia(cupom, roteiro.Operacoes());
        EXPECT_EQ(r.Situacao, caso.Situacao);
        EXPECT_EQ(r.Orientacao, caso.Orientacao);
        // Compares order and number of calls, so an extra retry or a skipped step fails even when
        // the final text is right.
        EXPECT_EQ(roteiro.Chamadas, caso.Chamadas);
        // The legacy answer belongs to the other road; a persisted sale must not report one.
        EXPECT_FALSE(r.TemRetornoLegado);
    }
}

TEST(ResolverPendencia, CupomLegado) {
    const QString diag = QStringLiteral("Diagnosticar");
    // The pair differs in the first flag alone: consultar may send when the key is not found,
    // soConsultar just asks. The cases use them to show when sending is held back.
    const QString consultar = QStringLiteral("Recuperar 1 0");
    const QString soConsultar = QStringLiteral("Recuperar 0 0");
    const QString textoItem = QStringLiteral("Produto 7, item 2. NCM no XML original: 1234.");
    const TRetornoFiscal autorizado = Retorno(rfAutorizado, 100, Protocolo);
    const QList<TCasoResolucao> casos = {
        // the stored XML
        {"sem chave e vinculo registrado",
         [](auto&, auto& o) {
             o.Diagnosticos = {xlSemChave};
             // Without a key there is nothing to query, so the outcome rests on whether the link
             // with an authorised note can be registered.
             o.Conciliacao = true;
         },
         rpConcluida,
         QStringLiteral("Vinculo com a NFC-e autorizada conferido e registrado."),
         {diag}},
        {"sem chave e sem vinculo",
         [](auto&, auto& o) {
             o.Diagnosticos = {xlSemChave};
             o.Conciliacao = false;
         },
         rpIntervencao,
         QStringLiteral("A venda está sem chave fiscal confirmada. Localize o DANFE ou o XML original e peça ao "
                        "supervisor para conferir o vínculo com a venda."),
         {diag}},
        {"fora do ambiente",
         [](auto&, auto& o) { o.Diagnosticos = {xlForaDoAmbiente}; },
         rpIntervencao,
         QStringLiteral("O XML pertence a outro ambiente fiscal. Peça ao suporte para conferir o ambiente configurado "
                        "neste terminal antes de tentar novamente."),
         {diag}},
        {"integro com protocolo",
         [](auto& c, auto& o) {
             // An intact XML is enough to conclude only together with a protocol on the coupon.
             // The next case drops the protocol and ends in intervention, again without a query.
             c.Protocolo = QStringLiteral("135260000000001");
             o.Diagnosticos = {xlIntegro};
         },
         rpConcluida,
         QStringLiteral("Autorizacao ja conferida. Protocolo 135260000000001."),
         {diag}},
        {"integro sem protocolo",
         [](auto&, auto& o) { o.Diagnosticos = {xlIntegro}; },
         rpIntervencao,
         QStringLiteral("Protocolo de autorizacao ainda nao confirmado."),
         {diag}},
        // recovery: history, then files, then import
        {"recuperado do historico e integro",
         [](auto& c, auto& o) {
             c.Protocolo = QStringLiteral("135260000000001");
             // Two diagnoses: the first asks for recovery, the second judges the recovered XML.
             // The history succeeds, so the files are not searched although they would succeed
             // too.
             o.Diagnosticos = {xlRecuperar, xlIntegro};
             o.Historico = true;
             o.Arquivos = true;
         },
         rpConcluida,
         QStringLiteral("Autorizacao ja conferida. Protocolo 135260000000001."),
         {diag, QStringLiteral("Historico"), diag}},
        {"recuperado dos arquivos e ainda sem permitir concluir",
         [](auto&, auto& o) {
             // The XML was recovered, but the second diagnosis still does not allow the note to be
             // concluded. The guidance names the source, here the files, instead of repeating the
             // recovery.
             o.Diagnosticos = {xlRecuperar, xlForaDoAmbiente};
             o.Historico = false;
             o.Arquivos = true;
         },
         rpIntervencao,
         QStringLiteral("XML original recuperado dos arquivos do PDV. O documento recuperado ainda nao permite "
                        "concluir a nota."),
         {diag, QStringLiteral("Historico"), QStringLiteral("Arquivos"), diag}},
        {"importado e enviado",
         [&](auto& c, auto& o) {
             // Import comes last: history and files both answer false first. The new XML is
             // diagnosed again before the query, and the authorised answer is kept with cStat 100.
             c.ImportacaoPermitida = true;
             o.Diagnosticos = {xlRecuperar, xlConsultarOuEnviar};
             o.Historico = false;
             o.Arquivos = false;
             o.Importa = true;
             o.Recuperacoes = {autorizado};
         },
         rpConcluida,
         QString(),
         {diag, QStringLiteral("Historico"), QStringLiteral("Arquivos"), QStringLiteral("Importar"), diag, consultar},
         100},
        {"sem importacao permitida o XML fica ausente",
         [](auto&, auto& o) {
             // Importa is true but the coupon does not permit importing, so no "Importar" entry
             // appears. The file search is not assigned and is passed over without an entry.
             o.Diagnosticos = {xlRecuperar};
             o.Historico = false;
             o.Importa = true;
         },
         rpIntervencao,
         TextoXMLAusente,
         {diag, QStringLiteral("Historico")}},
        {"outra chave sem recuperacao",
         [](auto&, auto& o) {
             // No recovery operation is assigned, so the road ends at once, and the finding about
             // the divergent keys is appended to the guidance.
             o.Diagnosticos = {xlOutraChave};
             o.ChavesDivergentes = QStringLiteral("Chave do cupom X (cStat 217).");
         },
         rpIntervencao,
         QStringLiteral("A chave do XML gravado é diferente da chave da nota. Localize o XML original, selecione "
                        "somente esta nota e importe pelo Resolver pendência. Chave do cupom X (cStat 217)."),
         {diag}},
        // query, send, complete
        {"completar protocolo",
         [&](auto& c, auto& o) {
             // Here the second flag is set and sending is off: the call just fetches the protocol
             // to complete the stored document.
             c.Protocolo = Protocolo;
             o.Diagnosticos = {xlCompletarProtocolo};
             o.Recuperacoes = {autorizado};
         },
         rpConcluida,
         QString(),
         {diag, QStringLiteral("Recuperar 0 1")},
         100},
        {"autorizado sem protocolo",
         [](auto&, auto& o) { o.Recuperacoes = {Retorno(rfAutorizado, 100)}; },
         rpIntervencao,
         QStringLiteral("Retorno de autorizacao sem protocolo confirmado. Confira o resultado fiscal da nota."),
         {diag, consultar}},
        {"rejeitado de novo mantem o retorno",
         [](auto&, auto& o) { o.Recuperacoes = {Retorno(rfRejeitado, 539, {}, QStringLiteral("Duplicidade"))}; },
         rpIntervencao,
         QString(),
         {diag, consultar},
         539},
        {"nao localizada com envio permitido", [](auto&, auto&) {}, rpIntervencao, QString(), {diag, consultar}, 217},
        {"nao localizada sem numero e serie",
         [](auto& c, auto& o) {
             // Number and series are missing and the operation does not confirm the identity, so
             // the key is queried without permission to send. Not being found then ends in
             // guidance, not in a new send.
             c.TemNumeroESerie = false;
             o.Identidade = false;
         },
         rpIntervencao,
         QStringLiteral("Chave nao localizada. Confira o numero e a serie gravados antes de reenviar."),
         {diag, soConsultar}},
        {"identidade confirmada pela operacao",
         [](auto& c, auto& o) {
             c.TemNumeroESerie = false;
             // A confirmed identity stands in for the missing number and series and restores the
             // permission to send.
             o.Identidade = true;
         },
         rpIntervencao,
         QString(),
         {diag, consultar},
         217},
        {"revisao manual antes do envio",
         [](auto&, auto& o) { o.Revisao = QStringLiteral("Revisao manual encerrada."); },
         rpIntervencao,
         QStringLiteral("Revisao manual encerrada."),
         {diag, QStringLiteral("Revisar ")}},
        // tax corrections after a 217
        {"532 com numero e serie: ICMS recalculado e enviado",
         [&](auto& c, auto& o) {
             // Order matters: query without sending, get "not found", recalculate the ICMS, then
             // send. Correcting first could alter a note that the service already holds as
             // authorised.
             c.RejeicaoTributaria = 532;
             o.CorrigeICMS = true;
             o.Recuperacoes = {Retorno(rfNaoLocalizado, 217), autorizado};
         },
         rpConcluida,
         QString(),
         {diag, soConsultar, MotivoICMS, consultar},
         100},
        {"532 sem numero e serie",
         [](auto& c, auto& o) {
             c.RejeicaoTributaria = 532;
             c.TemNumeroESerie = false;
             // The correction is offered but not called: without number and series the tax
             // rejection stays pending after the query.
             o.CorrigeICMS = true;
         },
         rpIntervencao,
         TextoRejeicaoPendente.arg(532),
         {diag, soConsultar}},
        {"778 regularizada e enviada",
         [&](auto& c, auto& o) {
             // The item text is scripted as well, yet it must not appear, since the correction
             // succeeds and the second answer is an authorisation.
             c.RejeicaoTributaria = 778;
             o.Tributacao = true;
             o.RejeicaoItem = textoItem;
             o.Recuperacoes = {Retorno(rfNaoLocalizado, 217), autorizado};
         },
         rpConcluida,
         QString(),
         {diag, soConsultar, QStringLiteral("Tributacao"), consultar},
         100},
        {"806 recusada mostra o item",
         [&](auto& c, auto& o) {
             c.RejeicaoTributaria = 806;
             // The correction is refused, so nothing is sent and the item diagnosis replaces the
             // generic pending text.
             o.Tributacao = false;
             o.RejeicaoItem = textoItem;
         },
         rpIntervencao,
         textoItem,
         {diag, soConsultar, QStringLiteral("Tributacao")}},
        {"778 sem correcao disponivel para no item",
         [&](auto& c, auto& o) {
             // With no tax correction assigned but an item diagnosis available, the resolver stops
             // before the query, so the log holds just the diagnosis.
             c.RejeicaoTributaria = 778;
             o.RejeicaoItem = textoItem;
         },
         rpIntervencao,
         textoItem,
         {diag}},
        {"386 regularizada e enviada",
         [&](auto& c, auto& o) {
             c.RejeicaoTributaria = 386;
             o.Tributacao = true;
             o.Recuperacoes = {Retorno(rfNaoLocalizado, 217), autorizado};
         },
         rpConcluida,
         QString(),
         {diag, soConsultar, QStringLiteral("Tributacao"), consultar},
         100},
        {"382 recusada fica pendente",
         [](auto& c, auto& o) {
             c.RejeicaoTributaria = 382;
             // Refused with no item diagnosis to show, so the guidance is the generic text with
             // the rejection number put in.
             o.Tributacao = false;
         },
         rpIntervencao,
         TextoRejeicaoPendente.arg(382),
         {diag, soConsultar, QStringLiteral("Tributacao")}},
        {"217 sem nao localizada nao tenta correcoes",
         [](auto& c, auto& o) {
             c.RejeicaoTributaria = 180;
             o.Tributacao = true;
             // The number is 217 but the type is rfRejeitado. The type decides, so the offered tax
             // correction is not called and the pending text names the coupon's own rejection.
             o.Recuperacoes = {Retorno(rfRejeitado, 217)};
         },
         rpIntervencao,
         TextoRejeicaoPendente.arg(180),
         {diag, soConsultar}},
        // re-signing
        {"reassinatura sem identidade",
         [&](auto& c, auto& o) {
             c.ExigeReassinatura = true;
             // Signing again needs a confirmed identity. The operation is assigned, so the missing
             // "Reassinar" entry shows that the check comes before the call.
             c.TemNumeroESerie = false;
             o.Reassinatura = autorizado;
         },
         rpIntervencao,
         QStringLiteral("Confira o numero e a serie gravados antes de reassinar a NFC-e."),
         {diag}},
        {"reassinatura sem a operacao",
         [](auto& c, auto&) { c.ExigeReassinatura = true; },
         rpIntervencao,
         QStringLiteral("Confira o numero e a serie gravados antes de reassinar a NFC-e."),
         {diag}},
        {"reassinada e autorizada",
         [&](auto& c, auto& o) {
             // Signing again replaces the query and send step: no "Recuperar" entry is expected,
             // and the answer of the signing operation is the one kept.
             c.ExigeReassinatura = true;
             o.Reassinatura = autorizado;
         },
         rpConcluida,
         QString(),
         {diag, QStringLiteral("Reassinar")},
         100},
        {"reassinada e rejeitada",
         [](auto& c, auto& o) {
             c.ExigeReassinatura = true;
             // A rejection after signing leaves the note in intervention, but its answer is kept
             // so that the caller can show cStat 297.
             o.Reassinatura = Retorno(rfRejeitado, 297);
         },
         rpIntervencao,
         QString(),
         {diag, QStringLiteral("Reassinar")},
         297},
        {"nao NFC-e nada faz", [](auto& c, auto&) { c.NFCe = false; }, rpSemAcao, QString(), {}},
    };
    for (const TCasoResolucao& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        TCupomParaResolver cupom = CupomFinalizado();
        TOperacoesRoteiro roteiro;
        caso.Preparar(cupom, roteiro);
        const TResultadoResolucaoPendencia r = ResolverPendencia(cupom, roteiro.Operacoes());
        EXPECT_EQ(r.Situacao, caso.Situacao);
        EXPECT_EQ(r.Orientacao, caso.Orientacao);
        EXPECT_EQ(roteiro.Chamadas, caso.Chamadas);
        // RetornoCStat works as a flag too: the default -1 demands that no legacy answer is
        // reported, as when an authorisation comes without a protocol.
        EXPECT_EQ(r.TemRetornoLegado, caso.RetornoCStat >= 0);
        if (caso.RetornoCStat >= 0) {
            EXPECT_EQ(r.RetornoLegado.CStat, caso.RetornoCStat);
        }
        // Checked in both directions: the flag must be set with the missing XML text and clear in
        // the other cases.
        EXPECT_EQ(r.XMLOriginalAusente, caso.Orientacao == TextoXMLAusente);
    }
}

TEST(ResolverPendencia, TextoDoDiagnosticoDoItem) {
    Correcoes::TDiagnosticoItemNFCe d;
    // Situacao is left at its default here, which yields the sentence that the item has not been
    // identified.
    d.Rejeicao = 778;
    d.Campo = QStringLiteral("NCM");
    d.NumeroItem = QStringLiteral("2");
    EXPECT_EQ(TextoDiagnosticoItem(d),
              QStringLiteral("Rejeicao 778. Confira NCM no cadastro do produto e compare com o "
                             "XML da venda. O item ainda nao foi identificado pelo retorno "
                             "ou pelo XML disponivel."));
    // The opening sentence stays the same and the last one changes with the situation, so
    // comparing the end of the text is enough.
    d.Situacao = siItemNaoConfirmado;
    EXPECT_TRUE(TextoDiagnosticoItem(d).endsWith(QStringLiteral(" O XML nao confirma o item 2.")));
    d.Situacao = siXMLIlegivel;
    EXPECT_TRUE(TextoDiagnosticoItem(d).endsWith(
        QStringLiteral(" XML original ilegivel. Recupere o original antes da revisao.")));
    // Once identified, the text changes form: product, item, the value in the XML and the current
    // record. CadastroLocalizado is still unset, so the record reads as not found.
    d.Situacao = siIdentificado;
    d.CodigoProduto = QStringLiteral("7");
    d.ValorOriginal = QStringLiteral("22021000");
    EXPECT_EQ(TextoDiagnosticoItem(d),
              QStringLiteral("Produto 7, item 2. NCM no XML original: 22021000. Cadastro atual: cadastro nao "
                             "localizado. Confira o cadastro e valide a classificacao da venda com o supervisor."));
    d.CadastroLocalizado = true;
    // With the record found but neither value known, both sides must read "ausente" instead of
    // leaving a gap in the sentence.
    d.ValorOriginal.clear();
    EXPECT_TRUE(TextoDiagnosticoItem(d).contains(QStringLiteral("XML original: ausente. Cadastro atual: ausente.")));
}

// ---- the batch ----

TCupomLegadoConsulta Cupom386(int numero, const QDate& dia) {
    TCupomLegadoConsulta c;
    c.Terminal = 1;
    c.Numero = numero;
    c.Serie = 1;
    c.Status = 386;
    // The coupon number doubles as the minute, so it has to stay within 0 to 59 for the time to be
    // valid.
    c.Emissao = QDateTime(dia, QTime(10, numero));
    // 43 fixed digits plus the last digit of the number make 44, so coupons 1 to 3 get different
    // keys of valid length.
    c.Chave = QString(43, QLatin1Char('4')) + QString::number(numero % 10);
    return c;
}

// Two calls with the same csosn describe the same correction, as the batch needs. Passing "500"
// instead of "102" makes a proposal that differs in that one value.
TRevisaoCFOPLegado Proposta(const QString& csosn = QStringLiteral("102")) {
    TRevisaoCFOPLegado p;
    TItemRevisaoCFOP item;
    item.Numero = 1;
    item.Codigo = QStringLiteral("7");
    item.CFOPOriginal = QStringLiteral("5102");
    item.CSOSNProposto = csosn;
    p.Itens = {item};
    p.CRTOriginal = 3;
    p.CRTProposto = 1;
    return p;
}

// Supplies the three callbacks of MontarRevisaoLote from lists. The note callback stores the index
// in Atual, and the XML and proposal callbacks read it.
struct TNotasMarcadas {
    QList<TNotaRevisaoLote> Notas;
    QList<TRevisaoCFOPLegado> Propostas;
    // -1 is no valid index for Propostas, so the builder has to fetch a note before asking for its
    // XML or its proposal.
    int Atual = -1;

    // The reference date is a parameter, so the age limit is tested against a fixed day rather
    // than the clock.
    TRevisaoLoteFiscal Montar(const QDate& referencia) {
        return MontarRevisaoLote(
            Notas.size(),
            [this](int i) {
                Atual = i;
                return Notas[i];
            },
            [this] { return QStringLiteral("<NFe>%1</NFe>").arg(Atual); },
            [this](const TCupomLegadoConsulta&) { return Propostas[Atual]; }, referencia);
    }
};

TEST(RevisaoLoteFiscal, TresCuponsDaMesmaPropostaFormamUmLote) {
    const QDate hoje(2026, 12, 27);
    TNotasMarcadas marcadas;
    for (int n = 1; n <= 3; ++n) {
        // The flags are Encontrada true and VendaPersistida false, the combination a batch
        // accepts. Dates and numbers differ on purpose: they do not have to match for coupons to
        // share a batch.
        marcadas.Notas.append({true, false, Cupom386(n, hoje.addDays(-n))});
        marcadas.Propostas.append(Proposta());
    }
    TRevisaoLoteFiscal lote = marcadas.Montar(hoje);
    // Stops the test here if the batch is empty, since the lines below index its second coupon.
    ASSERT_EQ(lote.CuponsConferidos().size(), 3);
    EXPECT_EQ(lote.Rejeicao(), 386);
    // A copy, so the XML can be altered below without touching the coupon kept in the batch.
    TCupomLegadoConsulta segundo = lote.CuponsConferidos()[1];
    // Index 1 in the text shows that the builder stored the XML of this same note in the coupon,
    // not that of a neighbour.
    EXPECT_EQ(segundo.XML, QStringLiteral("<NFe>1</NFe>"));
    EXPECT_TRUE(lote.Abrange(segundo, Proposta()));
    EXPECT_FALSE(lote.Abrange(segundo, Proposta(QStringLiteral("500")))) << "another proposal";
    segundo.XML += QLatin1Char(' ');
    EXPECT_FALSE(lote.Abrange(segundo, Proposta())) << "the XML changed since the batch was formed";
    // The surrounding spaces are trimmed from the stored reason.
    lote.RegistrarConfirmacao(true, QStringLiteral("  Regime conferido com o contador  "));
    EXPECT_EQ(lote.Motivo(), QStringLiteral("Regime conferido com o contador"));
    EXPECT_FALSE(lote.Recusada());
    // The later answer replaces the earlier one: a batch that was confirmed becomes refused.
    lote.RegistrarConfirmacao(false, {});
    EXPECT_TRUE(lote.Recusada());
}

TEST(RevisaoLoteFiscal, QualquerNotaDiferenteDesfazOLote) {
    const QDate hoje(2026, 12, 27);
    // Builds three valid notes, applies one change and returns the batch size. A size of 0 means
    // that one odd note dissolves the whole batch; it is not merely left out, which would give 2.
    const auto montar = [&](const std::function<void(TNotasMarcadas&)>& alterar) {
        TNotasMarcadas marcadas;
        for (int n = 1; n <= 3; ++n) {
            marcadas.Notas.append({true, false, Cupom386(n, hoje.addDays(-n))});
            marcadas.Propostas.append(Proposta());
        }
        alterar(marcadas);
        return marcadas.Montar(hoje).CuponsConferidos().size();
    };
    // The unchanged set must give 3, otherwise the zeros below would prove nothing about the
    // change they make.
    EXPECT_EQ(montar([](auto&) {}), 3);
    EXPECT_EQ(montar([](auto& m) { m.Notas.resize(1); }), 0) << "one marked coupon";
    EXPECT_EQ(montar([](auto& m) { m.Notas[1].VendaPersistida = true; }), 0);
    EXPECT_EQ(montar([](auto& m) { m.Notas[2].Encontrada = false; }), 0);
    // With 27 December as reference the limit falls on 27 October: the 26th is too old, while the
    // 27th, tested next, still counts.
    EXPECT_EQ(
        montar([&](auto& m) { m.Notas[1].Cupom.Emissao = QDateTime(hoje.addMonths(-2).addDays(-1), QTime(9, 0)); }), 0)
        << "older than two months";
    EXPECT_EQ(montar([&](auto& m) { m.Notas[0].Cupom.Emissao = QDateTime(hoje.addMonths(-2), QTime(9, 0)); }), 3)
        << "two months to the day";
    // A coupon that already carries a protocol does not belong with pending rejections.
    EXPECT_EQ(montar([](auto& m) { m.Notas[2].Cupom.Protocolo = QStringLiteral("135"); }), 0);
    EXPECT_EQ(montar([](auto& m) { m.Propostas[1] = Proposta(QStringLiteral("500")); }), 0);
    // A proposal without items corrects nothing, so it cannot support a batch.
    EXPECT_EQ(montar([](auto& m) { m.Propostas[0].Itens.clear(); }), 0);
    EXPECT_EQ(montar([](auto& m) { m.Notas[1].Cupom.Status = 180; }), 0) << "another rejection";
    EXPECT_EQ(montar([](auto& m) { m.Notas[0].Cupom.Status = 532; }), 0);
    // One digit less leaves 43, and the key is no longer accepted.
    EXPECT_EQ(montar([](auto& m) { m.Notas[1].Cupom.Chave.chop(1); }), 0);
    EXPECT_EQ(montar([](auto& m) {
                  // With no usable status the rejection is taken from "(cStat 386)" in the
                  // message, so this coupon still matches the other two.
                  m.Notas[2].Cupom.Status = -1;
                  m.Notas[2].Cupom.MensagemStatus = QStringLiteral("NFC-e legada (cStat 386): rejeitada");
              }),
              3)
        << "the rejection read from the stored message";
    EXPECT_EQ(montar([](auto& m) {
                  m.Notas.resize(2);
                  // Two coupons are enough for a batch, but the item number is part of the
                  // comparison: item 1 and item 2 are different proposals even with equal codes
                  // and values.
                  m.Propostas[1].Itens.first().Numero = 2;
              }),
              0);

    // a closure that raises gives no batch
    TNotasMarcadas marcadas;
    marcadas.Notas = {{true, false, Cupom386(1, hoje)}, {true, false, Cupom386(2, hoje)}};
    const TRevisaoLoteFiscal lote = MontarRevisaoLote(
        2, [&](int i) { return marcadas.Notas[i]; }, [] { return QStringLiteral("<NFe/>"); },
        [](const TCupomLegadoConsulta& c) -> TRevisaoCFOPLegado {
            // The first coupon is good and the second raises. The exception must not leave the
            // builder, and the first coupon must not remain as a batch of its own.
            if (c.Numero == 2) throw EInvalidOpException(QStringLiteral("XML ilegivel"));
            return Proposta();
        },
        hoje);
    EXPECT_TRUE(lote.CuponsConferidos().isEmpty());
}

TEST(RevisaoLoteFiscal, UmCupomSoNaoAbrange) {
    TRevisaoLoteFiscal lote;
    TCupomLegadoConsulta c = Cupom386(1, QDate(2026, 12, 1));
    c.XML = QStringLiteral("<NFe/>");
    // Including the coupon succeeds, so the false below comes from the size of the batch and not
    // from a mismatch: a single coupon does not let one confirmation stand for a batch.
    ASSERT_TRUE(lote.Incluir(c, Proposta()));
    EXPECT_FALSE(lote.Abrange(c, Proposta()));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Manutencao
