/*
 * Drives the NFC-e of a concluded sale from its stored state to a result. Executar checks the
 * sale, finds its pendency and current document, settles a substitute's original if there is one,
 * and builds the request; ProcessarPedido then runs it, possibly followed by an immediate query
 * and an offline substitute. Progress lives in the database, so a run that stopped midway is
 * picked up by the next one from document states and stored attempts. The helpers and the document
 * store share one connection and open short transactions on it, which is why no transaction may be
 * open on entry.
 */
#include "nfce/queue/emission/EmissaoVendaFireDAC.h"

#include <QDateTime>
#include <QThread>

#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/database/Transacao.h"
#include "nfce/document/TextoXml.h"
#include "nfce/emission/ContingenciaFiscalFireDAC.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/FilaFiscal.h"
#include "nfce/queue/ProcessarEmissaoFila.h"
#include "nfce/queue/RecuperacaoNFCe.h"
#include "nfce/regularization/CancelamentoSubstituicaoFireDAC.h"
#include "nfce/regularization/ProcessarCancelamento.h"
#include "nfce/regularization/ProcessarInutilizacao.h"
#include "sale/ServicoVendas.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
namespace E = EstadoDocumentoFiscal;

namespace {

struct TLinhaPendencia {
    QString ID;
    QString Estado;
};

// A concluded sale must have exactly one pendency. None or several is an error, because choosing
// one could issue the sale twice or leave it unissued.
TLinhaPendencia LerPendencia(TConexao& c, const QString& venda) {
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    TResultado r = tx.Consultar(QStringLiteral("select ID, ESTADO from TB_PDV_FISCAL_PENDENCIA where ID_VENDA = :V"),
                                {{"V", venda}});
    QList<TLinhaPendencia> linhas;
    while (r.Proximo())
        linhas.append({r.Texto("ID"), r.Texto("ESTADO").trimmed()});
    // The rows are already copied into the list, so the transaction ends before either exception
    // can be thrown.
    tx.Desfazer();
    if (linhas.isEmpty())
        throw EDocumentoFiscal(QStringLiteral("Venda concluida sem pendencia fiscal"));
    if (linhas.size() > 1)
        throw EDocumentoFiscal(QStringLiteral("Pendencia fiscal ambigua"));
    return linhas.first();
}

// Returns empty text when the row is gone, which callers see as a state other than PROCESSANDO.
QString EstadoPendencia(TConexao& c, const QString& pendencia) {
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    const TValor v = tx.ConsultarValor(QStringLiteral("select ESTADO from TB_PDV_FISCAL_PENDENCIA where ID = :P"),
                                       {{"P", pendencia}});
    tx.Desfazer();
    return v.Nulo() ? QString() : v.ComoTexto().trimmed();
}

// The pendency's documents that no other document replaces.
QStringList DocumentosCorrentes(TConexao& c, const QString& pendencia) {
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    TResultado r =
        tx.Consultar(QStringLiteral("select D.ID from TB_PDV_FISCAL_DOCUMENTO D where D.ID_PENDENCIA = :P and ") +
                         DocumentoCorrente(u"D"),
                     {{"P", pendencia}});
    QStringList ids;
    while (r.Proximo())
        ids << r.Texto("ID");
    tx.Desfazer();
    return ids;
}

// Follows the link backwards: the substitute points to its original through ID_ORIGINAL. Empty
// means that no substitute was recorded.
QString Substituto(TConexao& c, const QString& original) {
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    const TValor v = tx.ConsultarValor(
        QStringLiteral("select first 1 ID from TB_PDV_FISCAL_DOCUMENTO where ID_ORIGINAL = :D"), {{"D", original}});
    tx.Desfazer();
    return v.Nulo() ? QString() : v.ComoTexto();
}

// Gives 0 when the series has no model 65 receipt in the older table, so the maximum taken in
// Executar then falls back to the configured last number.
int MaiorNumeroLegado(TConexao& c, int serie) {
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    const int n = tx.ConsultarValor(QStringLiteral("select coalesce(max(DFE_NUMERO), 0) from TB_CUPOM where "
                                                   "DFE_MODELO = 65 and DFE_SERIE = :S"),
                                    {{"S", serie}})
                      .ComoInteiro();
    tx.Desfazer();
    return n;
}

bool EmEstado(const QString& estado, std::initializer_list<QLatin1String> estados) {
    for (const QLatin1String e : estados)
        if (estado == e)
            return true;
    return false;
}

// The period and the counter are shared by the series' terminals: a lock
// another one holds passes in a moment.
template <class F>
auto ComContadorLivre(F&& passo) {
    // Tries up to ten times with 100 ms between tries, so it gives up after about 0.9 s of pauses
    // plus the time of the calls. An error that is not a lock conflict leaves at once. The step
    // may run several times, so it has to be one that can be repeated from its start.
    for (int tentativa = 1;; ++tentativa) {
        try {
            return passo();
        } catch (const EBancoDados& e) {
            if (!e.ConflitoBloqueio() || tentativa == 10)
                throw;
            QThread::msleep(100);
        }
    }
}

// Commits on its own, so a later failure of the caller does not undo it. The number of rows
// changed is not reported: an update whose conditions do not hold passes silently.
void ExecutarSql(TConexao& c, const QString& sql, TListaParametros parametros) {
    TTransacao tx = c.IniciarTransacao();
    tx.Executar(sql, std::move(parametros));
    tx.Confirmar();
}

} // namespace

TEmissaoVendaFireDAC::TEmissaoVendaFireDAC(std::shared_ptr<TConexao> conexao,
                                           std::shared_ptr<Vendas::TServicoVendas> vendas,
                                           std::shared_ptr<IGatewayNFCe> gateway, TCapturarContextoEmissao contexto,
                                           TCapturarCartaoEmissao cartao,
                                           TOpcoesArmazenamentoFiscal opcoesArmazenamento)
    : FConexao(std::move(conexao)), FVendas(std::move(vendas)), FGateway(std::move(gateway)),
      FContexto(std::move(contexto)), FCartao(std::move(cartao)) {
    if (!FConexao || !FVendas || !FGateway || !FContexto || !FCartao)
        throw EArgumentNilException(QStringLiteral("Dependencias da emissao comercial obrigatorias"));
    // Built on the same FConexao, so its transactions must not overlap with those opened by the
    // helpers above.
    FFiscal = std::make_shared<TArmazenamentoFiscalFireDAC>(FConexao, std::move(opcoesArmazenamento));
}

TEmissaoVendaFireDAC::~TEmissaoVendaFireDAC() = default;

// Works from stored state, so it can be called again for the same sale after a stop. The order
// matters: refusals that need no document come first, then the concluded case, then an unsettled
// original, and only then is a new or rebuilt document composed.
TResultadoProcessamentoNFCe TEmissaoVendaFireDAC::Executar(const QString& idVenda, const QString& trabalhador,
                                                          bool somenteConsulta, bool regularizarSelecionada,
                                                          bool recomporXMLAusente,
                                                          TPrepararReassinaturaNFCe prepararReassinatura) {
    if (FConexao->EmTransacao())
        throw EDocumentoFiscal(QStringLiteral("Emissao exige conexao sem transacao em andamento"));
    const Vendas::TDadosVenda venda = FVendas->Recuperar(idVenda);
    if (venda.Estado != Vendas::TEstadoVenda::evConcluida)
        throw EDocumentoFiscal(QStringLiteral("Conclua a venda antes da emissao fiscal"));
    if (venda.Finalidade != Vendas::TFinalidadeVenda::fvNFCe)
        throw EDocumentoFiscal(QStringLiteral("Venda nao fiscal nao possui emissao de NFC-e"));
    if (venda.EmissaoRetaguarda)
        throw EDocumentoFiscal(QStringLiteral("Emissao fiscal desta venda delegada a retaguarda"));

    TPedidoProcessamentoNFCe p;
    p.Trabalhador = trabalhador;
    // The worker's name carries the origin of the run: the prefix alone marks it as an automatic
    // regularisation.
    p.RegularizacaoAutomatica = trabalhador.startsWith(PrefixoTrabalhadorAutoreg);
    p.SomenteConsulta = somenteConsulta;
    p.RegularizarSelecionada = regularizarSelecionada;
    p.RecomporXMLAusente = recomporXMLAusente;
    p.PrepararReassinatura = std::move(prepararReassinatura);
    // A sale with an integration link never goes to offline contingency; ProcessarPedido queries
    // its open sends at once instead.
    p.SemContingencia = !venda.Vinculos.Integracao.trimmed().isEmpty();
    p.IntervaloReconsulta = IntervaloReconsulta;

    const TLinhaPendencia pendencia = LerPendencia(*FConexao, venda.ID);
    p.IDPendencia = pendencia.ID;
    const bool concluida = pendencia.Estado == QLatin1String("CONCLUIDA");

    // Replaced documents are left out, so an original and its substitute count as one. Two entries
    // here mean two unrelated documents for the same sale.
    const QStringList correntes = DocumentosCorrentes(*FConexao, pendencia.ID);
    if (correntes.size() > 1)
        throw EDocumentoFiscal(QStringLiteral("Documento fiscal principal ambiguo"));
    TDocumentoFiscal d;
    if (!correntes.isEmpty()) {
        d = FFiscal->CarregarDocumento(correntes.first());
        // The request repeats the stored document's identity, so processing goes on with that
        // document. For one to be rebuilt, the fields that depend on the context are overwritten
        // further down, while issue type and time stay as stored.
        TNovoDocumentoFiscal& n = p.NovoDocumento;
        n.CNPJ = d.CNPJ;
        n.Ambiente = d.Ambiente;
        n.Serie = d.Serie;
        n.TipoEmissao = d.TipoEmissao;
        n.IDOriginal = d.IDOriginal;
        n.Emissao = d.Emissao;
        n.InicioContingencia = d.InicioContingencia;
        n.Justificativa = d.Justificativa;
        n.RevisaoVenda = d.RevisaoVenda;
        n.DadosMontagem = d.DadosMontagem;
        n.IDPeriodoContingencia = d.IDPeriodoContingencia;
        // An offline document may be transmitted only once its printing was confirmed.
        p.PermitirTransmissaoOffline = d.ImpressaoOfflineConfirmadaEm.isValid();
        // A document marked Reconstruir is exempt because its assembly data is composed again
        // below from the current sale revision.
        if (!d.Reconstruir && d.RevisaoVenda != venda.Revisao)
            throw EDocumentoFiscal(QStringLiteral("Documento fiscal nao representa a revisao comercial atual"));
    }
    const bool temDocumento = !d.ID.isEmpty();

    if (concluida) {
        // A concluded pendency is answered from the database alone, without calling the gateway,
        // so the stored facts must agree first.
        if (!temDocumento || d.Estado != E::Autorizado)
            throw EDocumentoFiscal(QStringLiteral("Pendencia concluida sem documento principal autorizado"));
        TResultadoProcessamentoNFCe r;
        r.Situacao = pnAutorizada;
        r.Encaminhamento = efImprimir;
        r.IDDocumento = d.ID;
        r.Protocolo = d.Protocolo;
        return r;
    }

    if (temDocumento && d.Estado == E::Autorizado && !d.IDOriginal.isEmpty()) {
        TResultadoProcessamentoNFCe regularizada;
        // With the substitute authorised, its original still has to be settled. Voiding the
        // original's number is tried first; true means that this took care of the run and
        // regularizada holds its result.
        if (RegularizarInutilizacaoOriginal(FConexao, FFiscal, FGateway, d, trabalhador, somenteConsulta, regularizada))
            return regularizada;
        const TDocumentoFiscal original = FFiscal->CarregarDocumento(d.IDOriginal);
        if (EmEstado(original.Estado, {E::Transmitindo, E::Desconhecido})) {
            // The original's fate is still unknown, so it is queried and nothing is sent.
            // Replacing d makes the checks and the UF below refer to the original as well.
            p.IDDocumentoConsulta = original.ID;
            p.SomenteConsulta = true;
            d = original;
        } else if (RegularizarCancelamentoSubstituicao(FConexao, FFiscal, FGateway, regularizada, somenteConsulta,
                                                       trabalhador, d)) {
            return regularizada;
        } else if (EstadoPendencia(*FConexao, pendencia.ID) != QLatin1String("PROCESSANDO")) {
            // Both documents are authorised for one sale, so the cancellation of the original is
            // requested before the intervention is reported. A pendency in PROCESSANDO does not
            // enter this branch, and the run goes on with the substitute.
            if (original.Estado == E::Autorizado)
                SolicitarCancelamentoSubstituicao(pendencia.ID, original.ID);
            TResultadoProcessamentoNFCe r;
            r.Situacao = pnIntervencao;
            r.Encaminhamento = efIntervencao;
            r.IDDocumento = original.ID;
            r.Mensagem = QStringLiteral("Documento original ") + original.Estado +
                         QStringLiteral(". Regularizacao fiscal ainda necessaria.");
            return r;
        }
    }

    // A rejected substitute leaves its undecided original to be queried
    // until its outcome is known.
    if (temDocumento && d.Estado == E::Rejeitado && d.CStat != 656 && !d.IDOriginal.isEmpty() &&
        !regularizarSelecionada) {
        const TDocumentoFiscal original = FFiscal->CarregarDocumento(d.IDOriginal);
        if (EmEstado(original.Estado, {E::Transmitindo, E::Desconhecido})) {
            p.IDDocumentoConsulta = original.ID;
            p.SomenteConsulta = true;
            d = original;
        }
    }

    const bool xmlEmBranco = d.XMLPreparado.trimmed().isEmpty();
    // Tests the caller's somenteConsulta and not p.SomenteConsulta, which may have been turned on
    // above. A query needs a document that was sent; the one exception is a selected
    // regularisation of a prepared document whose XML is blank.
    if (somenteConsulta && !(regularizarSelecionada && d.Estado == E::Preparado && xmlEmBranco) &&
        (!temDocumento || !EmEstado(d.Estado, {E::Transmitindo, E::Desconhecido, E::Autorizado, E::Rejeitado})))
        throw EDocumentoFiscal(QStringLiteral("Documento ainda nao possui envio a consultar"));

    if (!temDocumento || d.Reconstruir) {
        // The current configuration is captured only for a new or rebuilt document. Otherwise the
        // stored data stands, and later configuration changes do not reach a document already
        // made.
        const TContextoEmissaoVenda contexto = FContexto();
        p.UF = contexto.Dados.Emitente.UF;
        const QString cnpj = NFe::ApenasNumeros(contexto.Dados.Emitente.CNPJ);
        // A number reserved in series 0 (before each terminal took its own
        // series) is finished there.
        if (temDocumento &&
            (cnpj != d.CNPJ || contexto.Ambiente != d.Ambiente || (contexto.Serie != d.Serie && d.Serie != 0)))
            throw EDocumentoFiscal(QStringLiteral("Configuracao atual diverge da identidade fiscal reservada"));
        // A regime of 0 in the sale is not compared.
        if (venda.RegimeTributario != 0 && venda.RegimeTributario != contexto.Dados.Emitente.CRT)
            throw EDocumentoFiscal(QStringLiteral("Regime do emitente diverge da venda persistida"));
        const TDadosEmissaoNFCe dados =
            ComporDadosEmissao(contexto, venda, [this, &venda](const Vendas::TPagamentoVenda& pagamento) {
                TDadosCartaoNFCe cartao = FCartao(venda.ID, pagamento);
                // Card data is matched to its payment by ID, so the data of one card cannot end up
                // on another payment of the sale.
                if (cartao.IDPagamento != pagamento.ID)
                    throw EDocumentoFiscal(QStringLiteral("Dados fiscais pertencem a outro pagamento"));
                return cartao;
            });
        TNovoDocumentoFiscal& n = p.NovoDocumento;
        n.CNPJ = cnpj;
        n.Ambiente = contexto.Ambiente;
        n.Serie = temDocumento ? d.Serie : contexto.Serie;
        if (!temDocumento) {
            // Checked before the numbering is touched, so a blocked issuer starts no new document.
            // A document being rebuilt already has its place in the series and does not pass here.
            const QString bloqueio = CarregarBloqueioFiscal180(*FConexao, cnpj, contexto.Ambiente).Mensagem();
            if (!bloqueio.isEmpty())
                throw EDocumentoFiscal(bloqueio);
            n.TipoEmissao = TipoEmissaoNormal;
            n.Emissao = Kestro::Relogio::Agora();
            // Starts the counter from the higher of the two sources so that a number already used
            // is not issued again: with 120 configured and 134 in the older table, it gets 134.
            FFiscal->InicializarNumeracao(cnpj, contexto.Ambiente, contexto.Serie,
                                          std::max(contexto.UltimoNumero, MaiorNumeroLegado(*FConexao, contexto.Serie)));
            if (!p.SemContingencia) {
                TPeriodoContingencia periodo;
                if (TContingenciaFiscalFireDAC(FConexao).UsarOffline(cnpj, contexto.Ambiente, contexto.Serie,
                                                                     periodo)) {
                    n.TipoEmissao = TipoEmissaoOffline;
                    n.InicioContingencia = periodo.Inicio;
                    n.Justificativa = periodo.Motivo;
                }
                // Set whether or not UsarOffline answered yes. ProcessarPedido hands the
                // document's period to Encerrar once the document is authorised.
                n.IDPeriodoContingencia = periodo.ID;
            }
        }
        n.RevisaoVenda = venda.Revisao;
        n.DadosMontagem = DadosEmissaoParaJSON(dados);
    } else {
        // A document that is kept takes its state from its own key, so the request stays with the
        // authority it was issued under.
        p.UF = UFDaChaveNFCe(d.Chave);
    }

    // Also a row stopped before its first document: nothing else would
    // ever lease it again.
    if (!p.SomenteConsulta)
        (void)TArmazenamentoFiscalFireDAC::RetomarPreparacaoLocal(FConexao, venda.ID, d.ID, venda.Terminal);

    if (p.SomenteConsulta && temDocumento) {
        // A query is due now: a manual one, an intervention, or a row whose time came.
        const bool documentoConsultavel =
            EmEstado(d.Estado, {E::Transmitindo, E::Desconhecido, E::Autorizado, E::Rejeitado}) ||
            (regularizarSelecionada && d.Estado == E::Preparado && xmlEmBranco);
        // MANUAL follows the caller's flag. A row in AGUARDANDO due in five minutes is brought
        // forward for a manual query, but keeps its time when the run chose to query by itself;
        // INTERVENCAO is released in both cases. The exists clause stops the update if the
        // document belongs to another pendency.
        if (documentoConsultavel)
            ExecutarSql(
                *FConexao,
                QStringLiteral("update TB_PDV_FISCAL_PENDENCIA P set P.ESTADO = 'AGUARDANDO', P.PROXIMA_EXECUCAO = "
                               "current_timestamp where P.ID = :P and P.ESTADO in ('AGUARDANDO', 'INTERVENCAO') and "
                               "(:MANUAL = 1 or P.ESTADO = 'INTERVENCAO' or P.PROXIMA_EXECUCAO <= current_timestamp) "
                               "and exists (select 1 from TB_PDV_FISCAL_DOCUMENTO D where D.ID = :D and "
                               "D.ID_PENDENCIA = P.ID)"),
                {{"P", pendencia.ID}, {"D", d.ID}, {"MANUAL", somenteConsulta ? 1 : 0}});
    }
    return ProcessarPedido(p, venda.Terminal);
}

TResultadoProcessamentoNFCe TEmissaoVendaFireDAC::Processar(const TPedidoProcessamentoNFCe& pedido) {
    return TProcessarNFCe(FFiscal, FGateway, NovoIdentificadorFiscal).Executar(pedido);
}

// Touches the row only while it is AGUARDANDO and the document's outcome is open; otherwise
// nothing changes. Unlike the update in Executar, it does not release an INTERVENCAO.
void TEmissaoVendaFireDAC::AnteciparConsulta(const QString& pendencia, const QString& documento) {
    ExecutarSql(
        *FConexao,
        QStringLiteral("update TB_PDV_FISCAL_PENDENCIA P set P.PROXIMA_EXECUCAO = current_timestamp where P.ID = :P "
                       "and P.ESTADO = 'AGUARDANDO' and exists (select 1 from TB_PDV_FISCAL_DOCUMENTO D where "
                       "D.ID = :D and D.ID_PENDENCIA = P.ID and D.ESTADO in ('DESCONHECIDO', 'TRANSMITINDO'))"),
        {{"P", pendencia}, {"D", documento}});
}

// Tells whether a run stopped between the decision to go offline and the making of the substitute.
// It rebuilds the result of the last concluded send from the attempts table and puts it to
// DecidirContingenciaNFCe again. Only a normal document, still undecided and without a substitute,
// qualifies, so a contingency already carried out is not repeated.
bool TEmissaoVendaFireDAC::ContingenciaInterrompida(const QString& documento) {
    if (documento.isEmpty())
        return false;
    const TDocumentoFiscal d = FFiscal->CarregarDocumento(documento);
    if (d.TipoEmissao != TipoEmissaoNormal || !EmEstado(d.Estado, {E::Desconhecido, E::Transmitindo}) ||
        !Substituto(*FConexao, d.ID).isEmpty())
        return false;
    TRetornoFiscal envio;
    {
        // The block ends the transaction before TemDuplicidade uses the same connection.
        TTransacao tx = FConexao->IniciarTransacao(TOpcoesTransacao::Leitura());
        const auto t = tx.ConsultarRegistro(
            QStringLiteral("select first 1 RESULTADO, CSTAT from TB_PDV_FISCAL_TENTATIVA where ID_DOCUMENTO = :D and "
                           "ACAO = 'ENVIAR' and CONCLUIDA_EM is not null order by INICIADA_EM desc"),
            {{"D", d.ID}});
        tx.Desfazer();
        // Only a send with an unknown outcome can lead to contingency; an attempt that never
        // concluded is filtered out by the query and says nothing here.
        if (!t || t->Texto("RESULTADO").trimmed() != QLatin1String("DESCONHECIDO"))
            return false;
        envio.Tipo = rfDesconhecido;
        envio.CStat = t->Inteiro("CSTAT");
        envio.Chave = d.Chave;
    }
    // The same decision the refused send's run took.
    TContextoRecuperacaoNFCe ctx;
    ctx.UF = UFDaChaveNFCe(d.Chave);
    ctx.Acao = AcaoEnviar;
    ctx.Documento = d;
    ctx.Retorno = envio;
    ctx.HistoricoVerificado = true;
    ctx.DuplicidadeConhecida = FFiscal->TemDuplicidade(d.ID);
    return DecidirContingenciaNFCe(ctx) == efPrepararContingencia;
}

// Makes up to three runs: the request, an immediate query of a send left open, and an offline
// substitute if that query settles nothing. Whatever document the last run returns then goes
// through the closing of its period and the cancellation of a replaced original.
TResultadoProcessamentoNFCe TEmissaoVendaFireDAC::ProcessarPedido(TPedidoProcessamentoNFCe p, int terminal) {
    // Keeps the caller's flags, because p.SomenteConsulta is switched on below for the immediate
    // query.
    const TPedidoProcessamentoNFCe original = p;
    TResultadoProcessamentoNFCe r = Processar(p);

    // A send that failed in transport (or any open send of an integrated
    // sale) is queried at once.
    if (!original.SomenteConsulta && r.Situacao == pnAguardandoConsulta && r.Acao == AcaoEnviar &&
        r.Encaminhamento == efConsultar && (r.FalhaComunicacao || original.SemContingencia)) {
        // Makes the row due first, since the send left it waiting for a later time and the query
        // runs right away.
        AnteciparConsulta(p.IDPendencia, r.IDDocumento);
        p.SomenteConsulta = true;
        r = Processar(p);
    }

    // A refused send opened the contingency, but its substitute was never
    // made (the counter or row another terminal held, a stop): the query of
    // a later run finds the same open send, and the contingency goes on.
    if (!original.SemContingencia && !original.SomenteConsulta && r.Situacao == pnAguardandoConsulta &&
        r.Acao == AcaoConsultar && r.Encaminhamento == efConsultar && ContingenciaInterrompida(r.IDDocumento))
        r.Encaminhamento = efPrepararContingencia;

    // The query failed too: offline contingency and an offline substitute.
    if (!original.SemContingencia && !original.SomenteConsulta && r.Situacao == pnAguardandoConsulta &&
        r.Encaminhamento == efPrepararContingencia) {
        const TDocumentoFiscal d = FFiscal->CarregarDocumento(r.IDDocumento);
        PrepararInutilizacaoPendente(FConexao, FGateway, d.ID);
        // Read again after the query: a document decided in the meantime, or one already offline,
        // gets no substitute.
        if (d.TipoEmissao == TipoEmissaoNormal && EmEstado(d.Estado, {E::Desconhecido, E::Transmitindo})) {
            // Activation touches the period shared by the series, so a lock held by another
            // terminal is waited out. The reason takes at most 180 characters of the last message
            // after the fixed text.
            const TPeriodoContingencia periodo = ComContadorLivre([&] {
                return TContingenciaFiscalFireDAC(FConexao).Ativar(
                    d.CNPJ, d.Ambiente, d.Serie, terminal, UFDaChaveNFCe(d.Chave),
                    QString::fromLatin1(MotivoContingencia) + r.Mensagem.left(180));
            });
            // Copied from original and not from p, whose SomenteConsulta may now be true and would
            // turn the substitute's run into a mere query.
            TPedidoProcessamentoNFCe substituto = original;
            TNovoDocumentoFiscal& n = substituto.NovoDocumento;
            n.CNPJ = d.CNPJ;
            n.Ambiente = d.Ambiente;
            n.Serie = d.Serie;
            n.TipoEmissao = TipoEmissaoOffline;
            // This link is what Substituto looks for; once it is stored, ContingenciaInterrompida
            // answers false for the original.
            n.IDOriginal = d.ID;
            // The substitute carries the same assembly data and sale revision, so both documents
            // describe one sale; issue time, type and period are its own.
            n.DadosMontagem = d.DadosMontagem;
            n.RevisaoVenda = d.RevisaoVenda;
            n.Emissao = Kestro::Relogio::Agora();
            n.IDPeriodoContingencia = periodo.ID;
            n.InicioContingencia = periodo.Inicio;
            n.Justificativa = periodo.Motivo;
            AnteciparConsulta(p.IDPendencia, d.ID);
            r = Processar(substituto);
        }
    }

    if (!r.IDDocumento.isEmpty()) {
        // Loaded again because r may now name the substitute and because the runs above changed
        // the stored state.
        TDocumentoFiscal d = FFiscal->CarregarDocumento(r.IDDocumento);
        PrepararInutilizacaoPendente(FConexao, FGateway, d.ID);
        if (d.Estado == E::Autorizado) {
            // A period still held open is closed by the next authorisation of
            // its series; the regularisation below must not wait for it.
            try {
                ComContadorLivre([&] {
                    TContingenciaFiscalFireDAC(FConexao).Encerrar(d.IDPeriodoContingencia);
                    return 0;
                });
            } catch (const EBancoDados& e) {
                // A lock that outlasts the retries is only logged, while other database errors
                // still stop the run.
                if (!e.ConflitoBloqueio())
                    throw;
                RegistrarFalhaRecuperacao(
                    QStringLiteral("Encerramento do periodo de contingencia ") + d.IDPeriodoContingencia, e);
            }
            // The authorised document may be an original whose answer came late. The
            // regularisation below works from the substitute, as it does in Executar, so d moves
            // to it when there is one.
            if (d.IDOriginal.isEmpty()) {
                const QString substituto = Substituto(*FConexao, d.ID);
                if (!substituto.isEmpty())
                    d = FFiscal->CarregarDocumento(substituto);
            }
            TResultadoProcessamentoNFCe regularizada;
            // Passes the caller's own query flag, not the one this method may have switched on.
            // When it handles the case, its result replaces the one of the emission.
            if (RegularizarCancelamentoSubstituicao(FConexao, FFiscal, FGateway, regularizada, original.SomenteConsulta,
                                                    p.Trabalhador, d))
                r = regularizada;
            else
                SolicitarCancelamentoSubstituicao(p.IDPendencia, d.IDOriginal.isEmpty() ? d.ID : d.IDOriginal);
        }
    }
    return r;
}

// Records the request and then prepares its XML at most once: the XML is written only while the
// state is Solicitado and none is stored, so a repeated call does not overwrite one already
// prepared.
void TEmissaoVendaFireDAC::SolicitarCancelamentoSubstituicao(const QString& pendencia, const QString& original) {
    TCancelamentoSubstituicaoFireDAC cancelamentos(FConexao);
    if (!cancelamentos.Solicitar(pendencia))
        return;
    const TDadosCancelamentoSubstituicao dados = cancelamentos.Carregar(original);
    // Preparing a cancellation is an optional ability of the gateway. Without it the request stays
    // recorded with no XML. The pointer is borrowed from FGateway and must not be deleted.
    auto* preparar = dynamic_cast<IPrepararCancelamentoSubstituicao*>(FGateway.get());
    if (dados.IDOriginal.isEmpty() || dados.Estado != EstadoCancelamentoSubstituicao::Solicitado ||
        !dados.XMLPreparado.trimmed().isEmpty() || !preparar)
        return;
    cancelamentos.GravarXML(original, preparar->PrepararCancelamento(dados));
}

// Reads the assembly data stored with a document and checks that it belongs there. An empty
// IDVenda or a revision of 0 skips its own comparison; a document of revision 3 whose data says 2
// is refused.
TDadosEmissaoNFCe DadosEmissaoDoDocumento(const TDocumentoFiscal& documento) {
    TDadosEmissaoNFCe dados = DadosEmissaoDeJSON(documento.DadosMontagem);
    if ((!documento.IDVenda.isEmpty() && dados.Venda.ID != documento.IDVenda) ||
        (documento.RevisaoVenda != 0 && dados.Venda.Revisao != documento.RevisaoVenda))
        throw EPreparacaoNFCe(QStringLiteral("Contexto fiscal pertence a outra venda"));
    return dados;
}

} // namespace Kestro::PDV::Fiscal
