/*
 * Checks a stored payment row against the sale snapshot that comes with it and turns an accepted
 * receipt into an A2 movement. Rows selected with ColunasRecebimentoPersistidoSC go through the
 * readers, which yield the payment, its issuing state and its approval moment. A receipt without
 * an approval moment still loads, but its caller must fill in the proof fields before DiaApuracao
 * or MovimentoA2DoRecebimento will accept it. Reading refusals leave as EDatabaseError and
 * movement refusals as EArquivoSC2026, both naming the payment once its row has been found.
 */
#include "fiscal_files/RecebimentosSC.h"

#include <QSet>

#include "fiscal_files/TextoFiscal.h"
#include "foundation/startup/DadosTerminal.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/FusoHorarioUF.h"
#include "payments/PagamentoPOS.h"
#include "payments/tef/CartaoSiTefNFCe.h"
#include "sale/Valores.h"
#include "sale/VendaJSON.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TRegistro;
using Infraestrutura::EDatabaseError;
using Vendas::EVenda;
using Vendas::TMeioPagamentoVenda;

// The two sources exclude each other: an approval moment held together with a proof is refused,
// not ranked. The proof's day must already stand at midnight because it is returned unchanged,
// while an approval is reduced to its day here.
QDateTime TRecebimentoPersistidoSC::DiaApuracao() const {
    if (AprovacaoDatada) {
        if (!IDProvaDia.isEmpty() || !DataAprovacao.isValid())
            throw EDatabaseError(QStringLiteral("Origem temporal do recebimento incoerente"));
        // The state comes first because the day depends on its calendar: a moment just after
        // midnight in one time zone still belongs to the previous day in a zone further west.
        if (NFe::UFtoCUF(UF) == 0) throw EDatabaseError(QStringLiteral("Estado emissor do recebimento desconhecido"));
        return QDateTime(NFe::DiaNaUF(UF, DataAprovacao), QTime(0, 0));
    }
    if (IDProvaDia.isEmpty() || !DiaProvenienteDoJournal.isValid() || DiaProvenienteDoJournal.time() != QTime(0, 0))
        throw EDatabaseError(QStringLiteral("Dia do recebimento nao comprovado"));
    return DiaProvenienteDoJournal;
}

bool TRecebimentoPersistidoSC::DiaRegistradoConfere(const QDate& dia) const {
    // A receipt with no day answers false here, where DiaApuracao would throw. An incoherent
    // origin or an unknown state still throws from the next line.
    if (!PossuiDiaComprovado() || !dia.isValid()) return false;
    if (dia == DiaApuracao().date()) return true;
    return AprovacaoDatada && dia == DataAprovacao.toLocalTime().date();
}

// The column may read "42" (the first two digits of a key) or "SC" (the company's own text), and
// UFEmissaoDaLinha accepts both forms. With several documents, the lowest TP_EMISSAO wins. The
// enclosing query must call the sale table `v`.
QString ColunaUFEmissaoVenda() {
    return QStringLiteral(
        "coalesce((select first 1 substring(d.CHAVE from 1 for 2) from TB_PDV_FISCAL_PENDENCIA f join "
        "TB_PDV_FISCAL_DOCUMENTO d on d.ID_PENDENCIA = f.ID where f.ID_VENDA = v.ID and char_length(d.CHAVE) = 44 "
        "order by d.TP_EMISSAO), (select first 1 e.UF from TB_EMPRESA e order by e.ID_EMPRESA)) as UF_EMISSAO");
}

QString UFEmissaoDaLinha(const TRegistro& linha) {
    if (!linha.TemColuna(QStringLiteral("UF_EMISSAO")) || linha.Nulo("UF_EMISSAO")) return {};
    const QString uf = linha.Texto("UF_EMISSAO").trimmed().toUpper();
    // Numeric text is taken as a state code, so "42" becomes SC; other text is taken as an
    // abbreviation. The trip back through UFtoCUF filters unknown values of both forms into an
    // empty result without an exception.
    bool codigo = false;
    const int cUF = uf.toInt(&codigo);
    const QString sigla = codigo ? NFe::CUFtoUF(cUF) : uf;
    return NFe::UFtoCUF(sigla) == 0 ? QString() : sigla;
}

QString ColunasRecebimentoPersistidoSC() {
    return QStringLiteral(
               "p.ID as ID_PAGAMENTO, v.DADOS_HISTORICOS, p.ID_VENDA, v.TERMINAL, p.CHAVE_COMANDO, p.ID_FINALIZADORA, "
               "p.ESTADO as ESTADO_PAGAMENTO, p.VALOR, p.IDENTIFICACAO_EXTERNA, p.DADOS_RECUPERACAO, "
               "p.INTERMEDIADOR_JSON, p.APROVADO_EM, ") +
           ColunaUFEmissaoVenda();
}

TRecebimentoPersistidoSC LerRecebimentoPersistidoSC(const TRegistro& linha) {
    if (linha.Vazio()) throw EDatabaseError(QStringLiteral("Recebimento de SC nao encontrado"));
    // Read before the try block so that the catch below can name the payment in its message.
    const QString id = linha.Texto("ID_PAGAMENTO");
    try {
        if (id.isEmpty()) throw EDatabaseError(QStringLiteral("Identidade do pagamento ausente"));
        const Vendas::TDadosVenda venda = Vendas::VendaDeJSON(linha.Texto("DADOS_HISTORICOS"));
        if (venda.ID != linha.Texto("ID_VENDA") || venda.Terminal != linha.Inteiro("TERMINAL"))
            throw EDatabaseError(QStringLiteral("Identidade da venda diverge da projecao"));
        const Vendas::TPagamentoVenda* pagamento = nullptr;
        int vezes = 0;
        // The loop does not stop at the first match, because a snapshot holding the same ID twice
        // must be refused just like one that lacks it. The pointer refers into `venda`, so the
        // payment is copied into the result before `venda` goes away.
        for (const Vendas::TPagamentoVenda& p : venda.Pagamentos)
            if (p.ID == id) {
                ++vezes;
                pagamento = &p;
            }
        if (vezes != 1) throw EDatabaseError(QStringLiteral("Pagamento deve ocorrer uma unica vez no historico"));
        // The state is compared by its name and the intermediary by its JSON text. Changing how
        // either is written would therefore make rows already stored in the old form be refused.
        if (pagamento->ChaveComando != linha.Texto("CHAVE_COMANDO") ||
            pagamento->IDFinalizadora != linha.Inteiro("ID_FINALIZADORA") ||
            Vendas::NomeEstadoPagamento(pagamento->Estado) != linha.Texto("ESTADO_PAGAMENTO") ||
            pagamento->Valor != linha.Moeda("VALOR") ||
            pagamento->IdentificacaoExterna != linha.Texto("IDENTIFICACAO_EXTERNA") ||
            pagamento->DadosRecuperacao != linha.Texto("DADOS_RECUPERACAO") ||
            Vendas::IntermediadorParaJSON(pagamento->Intermediador) != linha.Texto("INTERMEDIADOR_JSON"))
            throw EDatabaseError(QStringLiteral("Pagamento diverge da projecao financeira"));
        TRecebimentoPersistidoSC r;
        r.IDVenda = venda.ID;
        r.Terminal = venda.Terminal;
        r.EstadoVenda = venda.Estado;
        r.Pagamento = *pagamento;
        r.UF = UFEmissaoDaLinha(linha);
        r.AprovacaoDatada = !linha.Nulo("APROVADO_EM");
        if (r.AprovacaoDatada) {
            r.DataAprovacao = linha.DataHora("APROVADO_EM");
            // The year limit also refuses the zero date 30/12/1899, which is a valid QDateTime.
            if (!r.DataAprovacao.isValid() || r.DataAprovacao.date().year() < 1900)
                throw EDatabaseError(QStringLiteral("Data da aprovacao invalida"));
        }
        return r;
    } catch (const std::exception& e) {
        throw EDatabaseError(QStringLiteral("Pagamento %1: %2").arg(id, MensagemExcecao(e)));
    }
}

QList<TRecebimentoPersistidoSC> LerRecebimentosPersistidosSC(const QList<TRegistro>& linhas) {
    QList<TRecebimentoPersistidoSC> r;
    QSet<QString> lidos;
    for (const TRegistro& linha : linhas) {
        TRecebimentoPersistidoSC recebimento = LerRecebimentoPersistidoSC(linha);
        // One repeated or refused row fails the whole reading; no partial list is returned.
        if (lidos.contains(recebimento.Pagamento.ID))
            throw EDatabaseError(QStringLiteral("Pagamento %1 repetido na coleta de SC").arg(recebimento.Pagamento.ID));
        lidos.insert(recebimento.Pagamento.ID);
        r.append(std::move(recebimento));
    }
    return r;
}

namespace {

TPagamentoArquivoSC Movimento(const TRecebimentoPersistidoSC& r, TTipoDocumentoRecebimentoSC tipo, Currency liquido) {
    const Vendas::TPagamentoVenda& p = r.Pagamento;
    if (r.IDVenda.trimmed().isEmpty() || p.ID.trimmed().isEmpty() || r.Terminal <= 0)
        throw EVenda(QStringLiteral("Identidade do recebimento incompleta"));
    // Tested here so that a receipt without a day gets its own message before DiaApuracao is
    // reached at the end.
    if (!r.PossuiDiaComprovado())
        throw EVenda(QStringLiteral("Recebimento historico sem data de aprovacao; exige conciliacao"));
    if (p.Estado != Vendas::TEstadoPagamento::epAprovado)
        throw EVenda(QStringLiteral("Somente recebimento aprovado pode compor o total A2"));
    Vendas::ValidarValorMonetario(p.Valor);
    Vendas::ValidarValorMonetario(liquido);
    // The net value may equal the payment but not exceed it. A cash payment of 50.00 with 12.50 of
    // change arrives as 37.50, while the same reduction on a card payment is refused by the next
    // check.
    if (p.Valor <= Currency() || liquido > p.Valor)
        throw EVenda(QStringLiteral("Valor liquido fora do recebimento aprovado"));
    if (p.Meio != TMeioPagamentoVenda::mpDinheiro && liquido != p.Valor)
        throw EVenda(QStringLiteral("Troco somente pode reduzir recebimento em dinheiro"));
    p.Intermediador.Validar();

    TPagamentoArquivoSC m;
    if (p.Meio == TMeioPagamentoVenda::mpDinheiro) {
        if (p.Intermediador.PossuiDados())
            throw EVenda(QStringLiteral("Dinheiro nao deve possuir intermediador bancario"));
        m.Meio = QStringLiteral("01");
    } else {
        if (!p.Intermediador.PossuiDados())
            throw EVenda(QStringLiteral("Recebimento sem identidade preservada do intermediador"));
        if (!CNPJValido(p.Intermediador.CNPJ))
            throw EVenda(QStringLiteral("CNPJ preservado do intermediador invalido"));
        m.Intermediador = p.Intermediador.Codigo;
        if (p.Meio == TMeioPagamentoVenda::mpPixManual) {
            m.Meio = QStringLiteral("20");
        } else if (p.Meio == TMeioPagamentoVenda::mpSiTef || p.Meio == TMeioPagamentoVenda::mpPOS) {
            // For cards the fiscal type comes from the operation's own data, not from the payment
            // means. The acquirer's CNPJ in that data must equal the preserved one, so the
            // movement cannot name one intermediary and describe another's operation.
            const TDadosCartaoNFCe cartao = p.Meio == TMeioPagamentoVenda::mpSiTef
                                                ? TEF::DadosCartaoSiTefNFCe(r.IDVenda, p, false)
                                                : Pagamentos::DadosCartaoPOSNFCe(p);
            if (cartao.CNPJAdquirente != p.Intermediador.CNPJ)
                throw EVenda(QStringLiteral("Credenciadora da operacao diverge do intermediador preservado"));
            m.Meio = cartao.TipoFiscal;
        } else {
            throw EVenda(QStringLiteral("Meio de recebimento sem classificacao fiscal"));
        }
    }
    switch (tipo) {
    case TTipoDocumentoRecebimentoSC::tdVendaVinculada: m.TipoDocumento = 1; break;
    case TTipoDocumentoRecebimentoSC::tdRecebimentoCliente: m.TipoDocumento = 3; break;
    default: throw EVenda(QStringLiteral("Tipo de documento do recebimento invalido"));
    }
    m.Data = r.DiaApuracao();
    m.Valor = liquido;
    // A single movement goes through the same consolidation as a list. constFirst relies on that
    // call returning at least one entry.
    return ConsolidarMovimentosA2({m}).constFirst();
}

} // namespace

TPagamentoArquivoSC MovimentoA2DoRecebimento(const TRecebimentoPersistidoSC& recebimento,
                                             TTipoDocumentoRecebimentoSC tipo, Currency liquido) {
    try {
        return Movimento(recebimento, tipo, liquido);
    } catch (const std::exception& e) {
        throw EArquivoSC2026(QStringLiteral("Pagamento %1: %2").arg(recebimento.Pagamento.ID, MensagemExcecao(e)));
    }
}

} // namespace Kestro::PDV::Fiscal
