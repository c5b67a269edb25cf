/*
 * Builds a draft EConf request from an authorised NFC-e, and later checks the operator's completed
 * request against a draft read afresh before passing it to the journal. Both public calls go
 * through the same private read: it checks the key, then in one transaction finds the document,
 * takes its payments and turns each into a candidate. Loading refuses a key that already has a
 * live request, while storing tolerates one and reuses its payment days. Connection, context and
 * version are fixed by the constructor, so the two calls share no draft between them.
 */
#include "econf/CriarPedidoEConfFireDAC.h"

#include <QHash>
#include <QSet>
#include <optional>

#include "econf/EConfJSON.h"
#include "econf/MontadorEConf.h"
#include "econf/TransacaoEConf.h"
#include "econf/journal/EConfFireDAC.h"
#include "fiscal_files/VinculoFiscalRecebimentoSC.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/Identificador.h"
#include "foundation/startup/DadosTerminal.h"
#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "payments/PagamentoPOS.h"
#include "payments/tef/CartaoSiTefNFCe.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TTransacao;
using Infraestrutura::EDatabaseError;

namespace {

// `guardado`: the day a request already stored for the key links the payment
// with, which it keeps while it still holds for the payment.
TCandidatoPagamentoEConf Candidato(TTransacao& tx, const QString& id, const TDocumentoFiscal& documento,
                                   const std::optional<QDate>& guardado) {
    TCandidatoPagamentoEConf c;
    c.Dados.IDPagamento = id;
    try {
        const TRecebimentoPersistidoSC r = LerRecebimentoComprovadoEConf(
            tx, id, QStringLiteral("Pagamento sem dia comprovado registrado. Analise os pagamentos antigos."));
        const TVinculoFiscalRecebimentoSC v = TVinculoFiscalRecebimentoSC::Conferir(r, documento);
        c.Dados.Valor = v.Recebido;
        c.Dados.Meio = v.Movimento.Meio;
        // A stored day wins only while the receipt still confirms it; otherwise the day is derived
        // again from the receipt.
        const QDate dia = guardado && r.DiaRegistradoConfere(*guardado) ? *guardado : r.DiaApuracao().date();
        // Midnight makes the serial a whole number, so the exact comparison of doubles in Gravar
        // compares days: 1 January 2024 gives 45292.
        c.Dados.DataPagamento = SerialDeDataHora(QDateTime(dia, QTime(0, 0)));
        c.Instituicao = r.Pagamento.Intermediador.Nome;
        c.Dados.CNPJInstituicao = r.Pagamento.Intermediador.CNPJ;
        // Card data exists for POS and SiTef only. For other means both fields stay empty, and
        // Gravar then requires them empty in the request too.
        if (r.Pagamento.Meio == Vendas::TMeioPagamentoVenda::mpPOS) {
            const TDadosCartaoNFCe cartao = Pagamentos::DadosCartaoPOSNFCe(r.Pagamento);
            c.Dados.Bandeira = cartao.Bandeira;
            c.Dados.Autorizacao = cartao.Autorizacao;
        } else if (r.Pagamento.Meio == Vendas::TMeioPagamentoVenda::mpSiTef) {
            const TDadosCartaoNFCe cartao = TEF::DadosCartaoSiTefNFCe(r.IDVenda, r.Pagamento, documento.Ambiente == 2);
            c.Dados.Bandeira = cartao.Bandeira;
            c.Dados.Autorizacao = cartao.Autorizacao;
        }
        // Set after every reader above has returned, so a throw from one of them cannot leave the
        // candidate available.
        c.Disponivel = true;
        // An institution's CNPJ changes only the text: the payment stays available, and the
        // operator is told what remains to be filled in.
        c.Diagnostico =
            c.Dados.CNPJInstituicao.isEmpty()
                ? QStringLiteral("Recebimento conferido")
                : QStringLiteral("Informe o estabelecimento transacional para os dados financeiros preservados");
    } catch (const std::exception& e) {
        // A payment that fails its proof becomes a candidate with a reason, so the others are
        // still offered. Fields filled before the throw keep their values; Disponivel is what
        // tells whether Dados is complete.
        c.Disponivel = false;
        c.Diagnostico = MensagemExcecao(e);
    }
    return c;
}

} // namespace

TCriarPedidoEConfFireDAC::TCriarPedidoEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao, QString versao,
                                                   TContextoOperacaoEConf contexto)
    : FConexao(std::move(conexao)), FContexto(std::move(contexto)), FVersao(std::move(versao)) {
    // The checks use the members because the arguments have already been moved from.
    if (!FConexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    FContexto.Validar();
    // Validar looks only at lengths, digits, upper case and ranges, so a UF such as "XX" passes
    // it; these two tests must accept the values as well.
    if (!CNPJValidoEConf(FContexto.CNPJ) || !UFValidaEConf(FContexto.UF))
        throw EArgumentException(QStringLiteral("Empresa e UF devem ser validas"));
    // Outer blanks are refused rather than trimmed, since the version is copied as it is into the
    // request and compared exactly in Gravar.
    if (FVersao.trimmed().isEmpty() || FVersao.trimmed() != FVersao || FVersao.size() > 20)
        throw EArgumentException(QStringLiteral("Versao do aplicativo obrigatoria, ate 20 caracteres"));
}

// With permitirExistente false, a key with a request in a state other than NAO_REGISTRADO is
// refused. With true that refusal is skipped and the days of stored requests are looked up.
TRascunhoPedidoEConf TCriarPedidoEConfFireDAC::Ler(const QString& chave, bool permitirExistente) {
    if (chave.size() != 44) throw EArgumentException(QStringLiteral("Informe a chave da NFC-e com 44 digitos"));
    for (const QChar c : chave)
        if (c < u'0' || c > u'9')
            throw EArgumentException(QStringLiteral("Chave da NFC-e deve conter somente digitos"));
    // Length and digits are proven first, so the fixed positions can be cut: 0-1 hold the UF code,
    // 6-19 the CNPJ and 20-21 the model, which must be 65. A key starting with 35 thus needs a
    // context of SP.
    if (!NFe::ValidarChave(chave) || chave.mid(20, 2) != u"65" || chave.mid(6, 14) != FContexto.CNPJ ||
        NFe::CUFtoUF(chave.left(2).toInt()) != FContexto.UF)
        throw EArgumentException(QStringLiteral("Chave NFC-e invalida ou de outro estabelecimento/UF"));
    TRascunhoPedidoEConf r;
    ExecutarTransacaoEConf(FConexao.get(), false, [&](TTransacao& tx) {
        // The terminal comes from the sale, so a document issued at another terminal returns no
        // row and gets the same message as a missing one.
        BancoDados::TResultado docs = tx.Consultar(
            QStringLiteral("select d.ID from TB_PDV_FISCAL_DOCUMENTO d join TB_PDV_FISCAL_PENDENCIA f on f.ID = "
                           "d.ID_PENDENCIA join TB_PDV_VENDA v on v.ID = f.ID_VENDA where d.CHAVE = :C and d.CNPJ = "
                           ":CNPJ and d.AMBIENTE = :A and v.TERMINAL = :T"),
            {{"C", chave}, {"CNPJ", FContexto.CNPJ}, {"A", FContexto.Ambiente}, {"T", FContexto.Terminal}});
        QStringList ids;
        while (docs.Proximo())
            ids.append(docs.Registro().Texto("ID"));
        if (ids.isEmpty())
            throw EInvalidOpException(QStringLiteral("NFC-e nao encontrada nesta empresa, ambiente e terminal"));
        // Two documents for one key are refused instead of picking one, as the payments offered
        // depend on which sale is followed.
        if (ids.size() > 1) throw EDatabaseError(QStringLiteral("Chave com mais de um documento; exige analise"));
        const TDocumentoFiscal d = TArmazenamentoFiscalFireDAC(FConexao).CarregarDocumento(ids.front());
        // The state text alone is not enough: authorised XML, protocol and an authorising status
        // must be there too.
        if (d.Estado != u"AUTORIZADO" || d.XMLAutorizado.isEmpty() || d.Protocolo.isEmpty() ||
            (d.CStat != 100 && d.CStat != 150))
            throw EInvalidOpException(QStringLiteral("A NFC-e deve estar autorizada antes de criar o EConf"));
        if (!permitirExistente &&
            tx.ConsultarRegistro(
                QStringLiteral("select first 1 ID from TB_PDV_ECONF_PEDIDO where CHAVE = :C and AMBIENTE = :A and "
                               "ESTADO <> 'NAO_REGISTRADO'"),
                {{"C", chave}, {"A", FContexto.Ambiente}}))
            throw EInvalidOpException(QStringLiteral("Ja existe pedido EConf para esta NFC-e. Retome-o no painel."));
        TPedidoEConf& p = r.Pedido;
        // Each read makes a new ID, so Gravar compares IDDocumento and not ID with its own draft.
        // Sequencia and DataEvento stay 0 here.
        p.ID = NovoIdentificador();
        p.IDDocumento = d.ID;
        p.Chave = d.Chave;
        p.CNPJ = d.CNPJ;
        p.Ambiente = d.Ambiente;
        p.UF = FContexto.UF;
        p.Terminal = FContexto.Terminal;
        p.Operador = FContexto.Operador;
        p.VersaoAplicativo = FVersao;
        BancoDados::TResultado pags = tx.Consultar(
            QStringLiteral("select ID from TB_PDV_PAGAMENTO where ID_VENDA = :V order by ID"), {{"V", d.IDVenda}});
        QStringList pagamentos;
        while (pags.Proximo())
            pagamentos.append(pags.Registro().Texto("ID"));
        // Stays empty on the Carregar path, so there each candidate gets nullopt and its day comes
        // from the receipt.
        QHash<QString, QDate> guardados;
        if (permitirExistente) {
            BancoDados::TResultado g = tx.Consultar(
                QStringLiteral("select e.ID_PAGAMENTO, e.DIA from TB_PDV_ECONF_PAGAMENTO e join TB_PDV_ECONF_PEDIDO p "
                               "on p.ID = e.ID_PEDIDO where p.CHAVE = :C and p.AMBIENTE = :A"),
                {{"C", chave}, {"A", FContexto.Ambiente}});
            while (g.Proximo())
                guardados.insert(g.Registro().Texto("ID_PAGAMENTO"), g.Registro().Data("DIA"));
        }
        for (const QString& id : pagamentos) {
            const auto guardado = guardados.constFind(id);
            r.Pagamentos.append(Candidato(tx, id, d,
                                          guardado == guardados.cend() ? std::nullopt : std::optional(*guardado)));
        }
        // Unavailable candidates count as payments: a sale whose receipts all fail their proof
        // still yields a draft that shows the reasons.
        if (r.Pagamentos.isEmpty())
            throw EInvalidOpException(QStringLiteral("NFC-e sem pagamentos preservados para conciliar"));
    });
    return r;
}

TRascunhoPedidoEConf TCriarPedidoEConfFireDAC::Carregar(const QString& chave) { return Ler(chave, false); }

TPedidoEConf TCriarPedidoEConfFireDAC::Gravar(const TPedidoEConf& pedido) {
    FContexto.Conferir(pedido);
    // Conferir leaves the operator out of its comparison, so operator and version are matched
    // here.
    if (pedido.Operador != FContexto.Operador || pedido.VersaoAplicativo != FVersao)
        throw EInvalidOpException(QStringLiteral("Operador ou versao diverge da criacao atual"));
    const TRascunhoPedidoEConf rascunho = Ler(pedido.Chave, true);
    if (rascunho.Pedido.IDDocumento != pedido.IDDocumento)
        throw EInvalidOpException(QStringLiteral("Documento do pedido diverge da NFC-e selecionada"));
    if (pedido.Pagamentos.isEmpty() || pedido.Pagamentos.size() > 100)
        throw EArgumentException(QStringLiteral("Selecione de 1 a 100 pagamentos para o EConf"));
    // Without this set a repeated payment would match the same candidate twice and enter the
    // request twice.
    QSet<QString> vistos;
    for (const TPagamentoEConf& g : pedido.Pagamentos) {
        if (vistos.contains(g.IDPagamento))
            throw EArgumentException(QStringLiteral("Pagamento selecionado mais de uma vez"));
        vistos.insert(g.IDPagamento);
        // Points into rascunho, which must stay alive and unchanged through the loop.
        const TCandidatoPagamentoEConf* c = nullptr;
        for (const TCandidatoPagamentoEConf& k : rascunho.Pagamentos)
            if (k.Dados.IDPagamento == g.IDPagamento) c = &k;
        if (c == nullptr) throw EInvalidOpException(QStringLiteral("Pagamento nao pertence a NFC-e selecionada"));
        if (!c->Disponivel) throw EInvalidOpException(c->Diagnostico);
        const TPagamentoEConf& d = c->Dados;
        // These fields must equal the fresh candidate's. Indicador, Descricao and the CNPJ and UF
        // of the transacting and receiving establishments are not compared, as they are the
        // operator's to fill in; their rules are left to the validator handed to the journal.
        if (g.Valor != d.Valor || g.Meio != d.Meio || g.DataPagamento != d.DataPagamento ||
            g.CNPJInstituicao != d.CNPJInstituicao || g.Bandeira != d.Bandeira || g.Autorizacao != d.Autorizacao)
            throw EInvalidOpException(QStringLiteral(
                "Valor, meio, dia e dados financeiros devem permanecer iguais ao recebimento preservado"));
    }
    return TRegistroEConfFireDAC(FConexao, std::make_shared<TValidadorPedidoEConf>()).Solicitar(pedido);
}

} // namespace Kestro::PDV::Fiscal
