/*
 * Concludes a historic cancellation on the commercial side, once the fiscal cancellation is
 * confirmed and the returns are resolved. Concluir locks the terminal and the request, has
 * AplicarEfeitosComerciais write the shift, stock, pre-sale and coupon changes, then stores a
 * hashed JSON record, all in one transaction. Carregar takes nothing from that record on trust: it
 * compares it with the current proofs and with the coupon row, and Concluir runs the same check on
 * its own writes before committing. Situacao changes nothing and tells whether the request is
 * concluded, ready or still waiting, and why.
 */
#include "cancellation/historic/ConclusaoHistoricaFireDAC.h"

#include <QMap>

#include "cancellation/historic/internal/Historico.h"
#include "foundation/core/PontoFalha.h"
#include "sale/store/TravasComerciais.h"

namespace Kestro::PDV::Cancelamento {

using namespace BancoDados;
using namespace Interno;
using Vendas::TUnidadeTrabalho;
using Vendas::TValorJson;

namespace {

// The preserved document's exact emission (the coupon's own DT_EMISSAO).
const QString EmissaoDoDocumento =
    QStringLiteral("(select DH.EMISSAO_ORIGINAL from TB_PDV_DOCUMENTO_HIST DH where DH.ID = :D)");

} // namespace

// The document, query and event readers are copied because several stores share them; pagamentos
// is moved because only FDevolucoes takes it.
TConclusoesHistoricasFireDAC::TConclusoesHistoricasFireDAC(std::shared_ptr<TConexao> conexao,
                                                           std::shared_ptr<ILeitorDocumentoHistorico> documento,
                                                           std::shared_ptr<ILeitorConsultaHistorica> consulta,
                                                           std::shared_ptr<IValidadorPedidoCancelamentoNFCe> meta,
                                                           std::shared_ptr<ILeitorRetornoCancelamentoNFCe> evento,
                                                           std::shared_ptr<ILeitorPagamentosHistoricos> pagamentos)
    : FConexao(conexao ? conexao : throw EArgumentNilException(QStringLiteral("Conexao"))),
      FPedidos(conexao, documento), FComercial(conexao, documento),
      FDevolucoes(conexao, documento, consulta, meta, evento, std::move(pagamentos)),
      FEnvios(conexao, documento, consulta, meta, evento) {}

TConclusaoHistorica TConclusoesHistoricasFireDAC::Carregar(const QString& pedido) {
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    return Carregar(u, pedido);
}

// Returns an empty conclusion when the request has none, so callers test Pedido.isEmpty(). A
// stored one must pass three checks in turn: the record against its own hash, the record against
// the proofs as they load now, and the coupon row against what the conclusion wrote. Failing any
// of them is a refusal, never an empty result.
TConclusaoHistorica TConclusoesHistoricasFireDAC::Carregar(TUnidadeTrabalho& u, const QString& id) {
    const TPedidoCancelamentoHistorico p = FPedidos.Carregar(u, id);
    const QString& pedido = p.Solicitacao.ID;
    const auto l = u.Registro(QStringLiteral("select ID_PEDIDO, FISCAL_TENTATIVA, DADOS, REGISTRO_HASH from "
                                             "TB_PDV_HIST_CONCLUSAO where ID_PEDIDO = :P"),
                              {{"P", pedido}});
    if (!l) return {};
    const QString integridade = QStringLiteral("Conclusao historica perdeu integridade");
    const QString dados = l->Texto("DADOS");
    TConclusaoHistorica c;
    try {
        c = TConclusaoHistorica::DeJSON(dados);
    } catch (const EConvertError&) {
        Operacao(integridade);
    } catch (const EArgumentException&) {
        Operacao(integridade);
    }
    // Serializing the parsed record must give back the stored text character for character. A
    // DADOS that parses but is not written as ParaJSON writes it is therefore refused, even when
    // REGISTRO_HASH matches it.
    if (c.Pedido != pedido || c.FiscalTentativa != l->Texto("FISCAL_TENTATIVA") || c.ParaJSON() != dados ||
        Vendas::HashConclusaoHistorica(dados) != l->Texto("REGISTRO_HASH"))
        Operacao(integridade);

    // The hashes are obtained again from the stores instead of being read from the record, so a
    // later change to the request, the commercial origin, the resolution of the returns or the
    // fiscal confirmation makes an existing conclusion fail to load.
    const TConfirmacaoCancelamentoNFCe confirmacao = FEnvios.ObterConfirmacao(pedido);
    if (c.PedidoHash != p.Hash || c.ComercialHash != FComercial.Carregar(u, pedido).DadosHash ||
        c.ResolucaoHash != FDevolucoes.ExigirResolvidas(pedido) || c.FiscalTentativa != confirmacao.IDTentativa ||
        c.FiscalHash != confirmacao.XMLHash)
        Operacao(QStringLiteral("Conclusao diverge das provas preservadas"));

    // The coupon must still carry the original XML and the cancellation XML exactly as preserved.
    // ENVIADO and SINCRONIZADO, which the conclusion sets to 'N', are not compared, so their later
    // changes do not invalidate it.
    const auto cupom = u.Registro(QStringLiteral("select SITUACAO, CANCELADO, DFE_XML, DFE_CANC_XML from TB_CUPOM "
                                                 "where ") +
                                      CupomDoDocumento,
                                  {{"T", p.Solicitacao.Terminal}, {"D", p.Origem.ID}});
    if (!cupom || cupom->Texto("SITUACAO") != u"C" || cupom->Texto("CANCELADO") != u"S" ||
        cupom->Texto("DFE_XML") != p.Origem.XML || cupom->Texto("DFE_CANC_XML") != confirmacao.XML)
        Operacao(QStringLiteral("Projecao comercial diverge da conclusao preservada"));
    return c;
}

// A conclusion that fails its checks raises the refusal from Carregar; it is not reported as a
// state. PodeConcluir becomes true only with no conclusion stored, the fiscal side confirmed and
// the returns resolved.
TSituacaoConclusaoHistorica TConclusoesHistoricasFireDAC::Situacao(const QString& id) {
    const TPedidoCancelamentoHistorico p = FPedidos.Carregar(id);
    const QString& pedido = p.Solicitacao.ID;
    TSituacaoConclusaoHistorica s;
    s.Pedido = pedido;
    s.Conclusao = Carregar(pedido);
    TConfirmacaoCancelamentoNFCe prova;
    s.FiscalConfirmado = FEnvios.TentarObterConfirmacao(pedido, prova);
    if (!s.Conclusao.Pedido.isEmpty()) {
        s.Mensagem = QStringLiteral("Conclusao comercial registrada em %1 pelo operador %2.")
                         .arg(s.Conclusao.ConcluidaEm.toString(QStringLiteral("dd/MM/yyyy HH:mm")))
                         .arg(s.Conclusao.Operador);
        if (s.Conclusao.PreVenda > 0) {
            TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
            const auto controle =
                u.Registro(QStringLiteral("select ESTADO, ULTIMO_ERRO, ID_CANCELAMENTO from TB_PDV_PREVENDA_CONTROLE "
                                          "where ID_PREVENDA = :P"),
                           {{"P", s.Conclusao.PreVenda}});
            // The queue row must still name this request, as AplicarEfeitosComerciais stamped it;
            // otherwise the state shown would belong to another cancellation.
            if (!controle || controle->Texto("ID_CANCELAMENTO") != pedido)
                Operacao(QStringLiteral("Fila da pre-venda ausente ou divergente"));
            s.EstadoPreVenda = controle->Texto("ESTADO");
            s.ErroPreVenda = controle->Texto("ULTIMO_ERRO");
            s.Mensagem += QStringLiteral(" Pre-venda: ") + s.EstadoPreVenda + u'.';
        }
        return s;
    }
    s.Mensagem = QStringLiteral("Aguarde a comprovacao do cancelamento fiscal.");
    if (s.FiscalConfirmado) {
        // Unresolved returns are an expected state here, so the refusal's text becomes the message
        // for the operator. Other exception types still propagate.
        try {
            (void)FDevolucoes.ExigirResolvidas(pedido);
            s.PodeConcluir = true;
            s.Mensagem = QStringLiteral("Fiscal e devolucoes conferidos. Conclua o cancelamento comercial.");
        } catch (const EInvalidOpException& e) {
            s.Mensagem = e.Mensagem();
        }
    }
    return s;
}

// Can be repeated: if operator 7 has concluded the request and operator 9 calls again, the stored
// conclusion comes back with operator 7 and no effect is applied twice.
TConclusaoHistorica TConclusoesHistoricasFireDAC::Concluir(const QString& id, int operador) {
    ExigirSemTransacao(*FConexao, QStringLiteral("Conclusao historica exige transacao propria"));
    if (operador <= 0) Argumento(QStringLiteral("Identifique o operador da conclusao"));
    // This first read supplies the terminal, which has to be known before the first lock can be
    // taken. The effects use p, obtained again once the locks are held.
    const TPedidoCancelamentoHistorico carregado = FPedidos.Carregar(id);
    const QString& pedido = carregado.Solicitacao.ID;
    TUnidadeTrabalho u(*FConexao, nullptr);
    // The day and shift closings take the same row first.
    Vendas::TravarCancelamentosTerminal(u, carregado.Solicitacao.Terminal);
    (void)FPedidos.Bloquear(u, pedido, false);
    // Looked up only after the locks. Without this exit a repeated call would go on to the coupon
    // update, which refuses a coupon that is no longer in 'F'.
    if (const TConclusaoHistorica existente = Carregar(u, pedido); !existente.Pedido.isEmpty()) {
        u.Confirmar();
        return existente;
    }
    const TPedidoCancelamentoHistorico p = FPedidos.Bloquear(u, pedido, true);
    const TConfirmacaoCancelamentoNFCe confirmacao = FEnvios.ObterConfirmacao(pedido);
    const TOrigemComercialHistorica comercial = FComercial.ConferirFonte(u, pedido);
    const TConclusaoHistorica c = AplicarEfeitosComerciais(u, p, comercial, confirmacao, operador);
    // The same string is stored and hashed, which is what the text and hash comparisons in
    // Carregar rely on.
    const QString dados = c.ParaJSON();
    u.Executar(QStringLiteral("insert into TB_PDV_HIST_CONCLUSAO (ID_PEDIDO, FISCAL_TENTATIVA, DADOS, REGISTRO_HASH) "
                              "values (:P, :T, :D, :H)"),
               {{"P", pedido}, {"T", c.FiscalTentativa}, {"D", dados}, {"H", Vendas::HashConclusaoHistorica(dados)}});
    // What was written reads back as this conclusion before anything is committed.
    if (Carregar(u, pedido) != c) Operacao(QStringLiteral("Conclusao historica perdeu integridade"));
    // Every effect and the record are written at this point but not yet committed.
    PontoFalha("conclusao_historica.efeitos_escritos");
    u.Confirmar();
    return c;
}

// Writes the effects and returns the conclusion for Concluir to store. It never commits: a refusal
// halfway leaves earlier writes pending in the caller's transaction, which must not be confirmed
// then.
TConclusaoHistorica
TConclusoesHistoricasFireDAC::AplicarEfeitosComerciais(TUnidadeTrabalho& u, const TPedidoCancelamentoHistorico& p,
                                                       const TOrigemComercialHistorica& comercial,
                                                       const TConfirmacaoCancelamentoNFCe& confirmacao, int operador) {
    if (!u.Ativa()) Operacao(QStringLiteral("Efeitos comerciais exigem transacao"));
    const QString& pedido = p.Solicitacao.ID;
    const int terminal = p.Solicitacao.Terminal;
    TConclusaoHistorica c;
    c.Pedido = pedido;
    c.PedidoHash = p.Hash;
    c.ComercialHash = comercial.DadosHash;
    // Besides giving the hash, this call refuses while returns are unresolved, so it stands before
    // the first write.
    c.ResolucaoHash = FDevolucoes.ExigirResolvidas(pedido);
    c.FiscalTentativa = confirmacao.IDTentativa;
    c.FiscalHash = confirmacao.XMLHash;
    c.Operador = operador;
    const TValorJson dados = LerObjeto(comercial.Dados, QStringLiteral("Origem comercial ilegivel"));
    const TValorJson* cabecalho = dados.Membro(u"cabecalho");
    const QString preVenda = TextoMembro(cabecalho, u"ID_PREVENDA");
    // Zero stands for a coupon without a pre-sale and skips the pre-sale steps here and in
    // Situacao.
    c.PreVenda = preVenda.isEmpty() ? 0 : preVenda.toInt();
    const int coo = TextoMembro(cabecalho, u"COO").toInt();

    if (!u.Registro(QStringLiteral("select ECF_ID from TB_ECF where ECF_ID = :T with lock"), {{"T", terminal}}))
        Operacao(QStringLiteral("Terminal comercial nao cadastrado"));
    const auto configuracao =
        u.Registro(QStringLiteral("select CONTROLAR_TURNO from TB_ECF_CONFIGURACAO where ID_CONFIGURACAO = :T"),
                   {{"T", terminal}});
    if (!configuracao) Operacao(QStringLiteral("Configuracao do turno ausente"));
    const QString controle = configuracao->Texto(0);
    if (controle != u"S" && controle != u"N") Operacao(QStringLiteral("Controle de turno invalido"));

    // With 'N' no cash movement is written and no open shift is required; stock, pre-sale and
    // coupon are handled either way.
    if (controle == u"S") {
        // The open shift is the one without a closing time. Locking its row keeps another
        // transaction from updating it, and so from closing it, while the movements are added.
        const QList<TRegistro> turnos = u.Linhas(QStringLiteral("select ID from TB_CAIXA_TURNO where CAIXA_ID = :T and "
                                                                "DTHR_FECHAMENTO is null with lock"),
                                                 {{"T", terminal}});
        if (turnos.isEmpty()) Operacao(QStringLiteral("Abra o turno para concluir o cancelamento"));
        if (turnos.size() > 1) Operacao(QStringLiteral("Mais de um turno aberto"));
        c.Turno = turnos.first().Inteiro(0);
        // A 'C' movement of this terminal with the coupon's emission time means its cancellation
        // already reached a shift, and adding more would count it twice. The search covers all
        // shifts of the terminal, not just the open one.
        if (u.Registro(QStringLiteral("select first 1 1 from TB_CAIXA_TURNO_MOVIMENTO where ECF = :T and TIPO = 'C' "
                                      "and DTHR_EMISSAO = ") +
                           EmissaoDoDocumento,
                       {{"T", terminal}, {"D", p.Origem.ID}}))
            Operacao(QStringLiteral("Cancelamento anterior no turno exige conciliacao"));
        for (const TFormaConciliacaoHistorica& f : FormasHistoricas(comercial)) {
            // A form paid 50.00 with 12.50 change yields a movement of 37.50; one whose change
            // equals the payment nets zero and gets none.
            if (f.Liquido.IsZero()) continue;
            const auto descricao = u.Registro(
                QStringLiteral("select DESCRICAO from TB_FINALIZADORA where ID_FINALIZADORA = :F"), {{"F", f.ID}});
            if (!descricao || descricao->Texto(0).trimmed().isEmpty())
                Operacao(QStringLiteral("Finalizadora original nao cadastrada"));
            // The emission time is copied inside the database, so it stays equal to the preserved
            // value that the check above searches for. FINALIZADORA receives the description, cut
            // to 15 characters, not the ID.
            u.Executar(
                QStringLiteral("insert into TB_CAIXA_TURNO_MOVIMENTO (ID_TURNO, TIPO, DTHR_EMISSAO, FINALIZADORA, "
                               "VALOR, OBS, ECF, COO) select :TU, 'C', DH.EMISSAO_ORIGINAL, :F, :V, :O, :T, :C "
                               "from TB_PDV_DOCUMENTO_HIST DH where DH.ID = :D"),
                {{"TU", c.Turno},
                 {"F", descricao->Texto(0).left(15)},
                 {"V", f.Liquido},
                 {"O", QStringLiteral("CANCELAMENTO ") + pedido},
                 {"T", terminal},
                 {"C", coo},
                 {"D", p.Origem.ID}});
        }
    }

    // The quantities sold, back to stock in product order.
    QMap<int, Currency> devolver;
    // Lines of the same product are summed: 2 and 3 of product 7 become a single update of 5.
    // Items already cancelled on the coupon are left out. QMap iterates by ascending key, so
    // concurrent conclusions lock product rows in the same order.
    for (const TValorJson& i : Linhas(dados, u"itens"))
        if (TextoMembro(&i, u"CANCELADO") == u"N")
            devolver[TextoMembro(&i, u"ID_PRODUTO").toInt()] += Currency::Parse(TextoMembro(&i, u"QUANTIDADE"));
    // coalesce is needed because adding to a null stock would leave it null. A product that no
    // longer exists stops the whole conclusion.
    for (auto it = devolver.cbegin(); it != devolver.cend(); ++it)
        if (u.Executar(QStringLiteral("update TB_PRODUTO set QT_ESTOQUE = coalesce(QT_ESTOQUE, 0) + :Q where "
                                      "ID_PRODUTO = :P"),
                       {{"Q", it.value()}, {"P", it.key()}}) != 1)
            Operacao(QStringLiteral("Produto original nao encontrado para estorno"));

    if (c.PreVenda > 0) {
        // This coupon is still 'F' here, since its header is updated last, so it has to be
        // excluded by terminal and emission or it would block its own cancellation.
        if (u.Registro(QStringLiteral("select first 1 1 from TB_CUPOM where ID_PREVENDA = :V and SITUACAO in ('A', "
                                      "'F') and not (ECF = :T and DT_EMISSAO = ") +
                           EmissaoDoDocumento + u')',
                       {{"V", c.PreVenda}, {"T", terminal}, {"D", p.Origem.ID}}))
            Operacao(QStringLiteral("Pre-venda vinculada a outra venda ativa"));
        if (Vendas::TravarControlePreVenda(u, c.PreVenda) != u"LIVRE")
            Operacao(QStringLiteral("Pre-venda possui outra solicitacao de cancelamento"));
        // The pre-sale is only queued, due at once; its progress is followed through ESTADO, which
        // Situacao shows.
        u.Executar(QStringLiteral("update TB_PDV_PREVENDA_CONTROLE set ESTADO = 'PENDENTE', ID_CANCELAMENTO = :P, "
                                  "TERMINAL = :T, OPERADOR = :O, SOLICITADA_EM = current_timestamp, PROXIMA_EXECUCAO = "
                                  "current_timestamp where ID_PREVENDA = :V"),
                   {{"P", pedido}, {"T", terminal}, {"O", operador}, {"V", c.PreVenda}});
    }

    const TRetornoCancelamentoSubstituicao& r = confirmacao.Retorno;
    // The conditions on SITUACAO and CANCELADO let the update match only a finished, uncancelled
    // coupon, and any count other than one is refused. The message is cut to 300 characters, but
    // the XML goes in whole because Carregar compares it with the confirmation.
    if (u.Executar(QStringLiteral("update TB_CUPOM set SITUACAO = 'C', CANCELADO = 'S', ENVIADO = 'N', SINCRONIZADO = "
                                  "'N', DFE_CANC_CSTAT = :CS, DFE_CANC_XMOTIVO = :M, DFE_CANC_NPROT = :NP, "
                                  "DFE_CANC_DHREGEVENTO = :RE, DFE_CANC_XML = :X where ") +
                       CupomDoDocumento + QStringLiteral(" and SITUACAO = 'F' and CANCELADO = 'N'"),
                   {{"CS", r.CStat},
                    {"M", r.Mensagem.left(300)},
                    {"NP", r.Protocolo},
                    {"RE", r.RegistradoEm},
                    {"X", confirmacao.XML},
                    {"T", terminal},
                    {"D", p.Origem.ID}}) != 1)
        Operacao(QStringLiteral("Cabecalho nao foi cancelado"));
    // Taken after every effect was accepted. It is kept only inside DADOS, from where Situacao
    // gets the time it displays.
    c.ConcluidaEm = MomentoRegistro();
    return c;
}

} // namespace Kestro::PDV::Cancelamento
