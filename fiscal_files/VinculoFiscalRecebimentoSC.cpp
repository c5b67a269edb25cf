/*
 * Confirms one persisted receipt against its fiscal document by narrowing from the stored record
 * to the emission snapshot, then to the XML, and last to the single payment inside them. Conferir
 * throws at the first disagreement, so a returned result means that every comparison passed. The
 * payment group is compared by rebuilding it from the snapshot and reducing both sides to the same
 * list of texts. The receipt's share of the change is worked out only after that, because the
 * amount of the movement depends on it.
 */
#include "fiscal_files/VinculoFiscalRecebimentoSC.h"

#include <QStringList>
#include <algorithm>

#include "nfce/document/FusoHorarioUF.h"
#include "nfce/document/model/NFe.h"
#include "nfce/emission/assembly/MontagemNFCe.h"
#include "nfce/emission/context/DadosEmissaoNFCe.h"
#include "nfce/corrections/DocumentoHistoricoKac.h"
#include "nfce/legacy/ConferenciaXMLLegado.h"
#include "sale/Venda.h"
#include "sale/VendaJSON.h"

namespace Kestro::PDV::Fiscal {

namespace {

// Never returns, so code after a failed test may rely on the tested condition. The text is read as
// Latin-1, which is why the messages carry no accents.
[[noreturn]] void Recusar(const char* texto) { throw EArquivoSC2026(QString::fromLatin1(texto)); }

// Largest amount ValorXML accepts, tested before the decimal is converted to Currency.
const NFe::TDecimal MaiorValorXML = NFe::TDecimal::Parse(u"999999999999.99");

// An amount as canonical text, so that equal values compare equal as strings. Rounding must change
// nothing: 10.50 passes, while 10.505 differs from its two-decimal value and is refused instead of
// being silently rounded.
QString ValorXML(const NFe::TDecimal& v) {
    if (v.IsNegative() || MaiorValorXML < v || !(v.Arredondar(2) == v))
        Recusar("Valor de pagamento invalido no XML preservado");
    return v.ToCurrency().TextoInvariante();
}

// The change, then tPag, vPag, tpIntegra, tBand, card CNPJ and cAut of every detPag in order.
QStringList ResumoPagamentosNFe(const NFe::TNFe& nfe) {
    // The change takes the first entry, so two notes with equal payments but different change
    // still differ. Order counts as well: the same payments in another sequence do not match.
    QStringList r{ValorXML(nfe.pag.vTroco)};
    for (const NFe::TpagCollectionItem& p : nfe.pag)
        r << QStringLiteral("%1|%2|%3|%4|%5|%6")
                 .arg(int(p.tPag))
                 .arg(ValorXML(p.vPag))
                 .arg(int(p.tpIntegra))
                 .arg(int(p.tBand))
                 .arg(p.CNPJ.trimmed(), p.cAut.trimmed());
    return r;
}

// Compares what identifies and values a payment, but neither ID nor Estado: Conferir matches the
// first while searching and requires approval separately. The intermediary is compared through its
// JSON form.
bool MesmoPagamento(const Vendas::TPagamentoVenda& a, const Vendas::TPagamentoVenda& b) {
    return a.Meio == b.Meio && a.ChaveComando == b.ChaveComando && a.IDFinalizadora == b.IDFinalizadora &&
           a.Valor == b.Valor && a.IdentificacaoExterna == b.IdentificacaoExterna &&
           a.DadosRecuperacao == b.DadosRecuperacao &&
           Vendas::IntermediadorParaJSON(a.Intermediador) == Vendas::IntermediadorParaJSON(b.Intermediador);
}

} // namespace

Currency TrocoDoRecebimentoSC(const QList<Vendas::TPagamentoVenda>& pagamentos, Currency troco,
                              const QString& pagamento) {
    // Holds pointers into `pagamentos`, so the list must stay unchanged while they are in use.
    QList<const Vendas::TPagamentoVenda*> dinheiro;
    for (const Vendas::TPagamentoVenda& p : pagamentos)
        if (p.Estado == Vendas::TEstadoPagamento::epAprovado && p.Meio == Vendas::TMeioPagamentoVenda::mpDinheiro)
            dinheiro << &p;
    // The ID breaks ties between payments of one type. Without it their order, and so each one's
    // share, would be unspecified, as std::sort is not stable.
    std::sort(dinheiro.begin(), dinheiro.end(), [](const auto* a, const auto* b) {
        return a->IDFinalizadora != b->IDFinalizadora ? a->IDFinalizadora < b->IDFinalizadora : a->ID < b->ID;
    });
    // With change of 30.00 over cash payments of 20.00 and 50.00, the first gives back 20.00 and
    // the second 10.00. A payment that is not approved cash is never reached and keeps a zero
    // share.
    Currency restante = troco, parteDoPagamento;
    for (const Vendas::TPagamentoVenda* p : std::as_const(dinheiro)) {
        const Currency parte = std::min(restante, p->Valor);
        restante -= parte;
        if (p->ID == pagamento) parteDoPagamento = parte;
    }
    // Tested after the whole loop, so uncovered change is refused whichever payment was asked for.
    if (restante > Currency()) Recusar("Troco do XML sem cobertura em dinheiro");
    return parteDoPagamento;
}

TVinculoFiscalRecebimentoSC TVinculoFiscalRecebimentoSC::Conferir(const TRecebimentoPersistidoSC& recebimento,
                                                                  const TDocumentoFiscal& documento) {
    TVinculoFiscalRecebimentoSC v;
    if (documento.ID.isEmpty() || documento.IDVenda != recebimento.IDVenda || documento.Reconstruir)
        Recusar("Documento fiscal nao corresponde ao recebimento ou exige reconstrucao");
    // The presence of the authorised XML picks the branch, not Estado; the state is then checked
    // against that choice.
    const bool autorizado = !documento.XMLAutorizado.isEmpty();
    QString xml;
    if (autorizado) {
        // A cancelled document still passes here, since its authorised XML and protocol remain the
        // evidence of the emission.
        if ((documento.Estado != u"AUTORIZADO" && documento.Estado != u"CANCELADO") ||
            (documento.CStat != 100 && documento.CStat != 150) || documento.Protocolo.isEmpty())
            Recusar("Autorizacao fiscal nao comprovada no registro");
        xml = documento.XMLAutorizado;
    } else {
        // Without an authorised XML, only emission type 9 with a confirmed offline printing counts
        // as issued.
        if (documento.TipoEmissao != 9 || !documento.ImpressaoOfflineConfirmadaEm.isValid() ||
            documento.XMLPreparado.isEmpty() || documento.Estado == u"RESERVADO" ||
            documento.Estado == u"REGULARIZADO" || documento.Estado == u"CANCELADO")
            Recusar("Documento ainda sem emissao fiscal comprovada");
        xml = documento.XMLPreparado;
    }

    const TDadosEmissaoNFCe dados = DadosEmissaoDeJSON(documento.DadosMontagem);
    // The revision ties the snapshot to the exact state of the sale that the document was issued
    // for, not merely to the same sale.
    if (dados.Venda.ID != documento.IDVenda || dados.Venda.Revisao != documento.RevisaoVenda ||
        dados.Venda.Estado != Vendas::TEstadoVenda::evConcluida || dados.Venda.Terminal != recebimento.Terminal ||
        DigitosCNPJ(dados.Emitente.CNPJ) != documento.CNPJ)
        Recusar("Snapshot de emissao diverge do documento/recebimento");

    // The XML read by a reader of this call alone.
    NFe::TNFe nota;
    // Fills `nota` as well as returning the identity; the later checks of number, date and
    // payments read from it.
    const TIdentificacaoDocumentoHistorico id = LerDocumentoHistorico(xml, nota);
    if (id.Chave != documento.Chave || id.CNPJ != documento.CNPJ || id.Ambiente != documento.Ambiente ||
        id.UF != dados.Emitente.UF || (autorizado ? id.Protocolo != documento.Protocolo : !id.Protocolo.isEmpty()))
        Recusar("Identidade/protocolo do XML diverge do registro fiscal");

    // The payment group as the emission data produce it, kept to be compared with the one read
    // from the XML.
    NFe::TNFe congelada;
    PreencherPagamentosNFCe(congelada, dados);
    const QStringList resumoA = ResumoPagamentosNFe(congelada);

    // The 35th character of the key is the emission type, so a key with 9 there needs TipoEmissao
    // 9. A short key or a non-digit gives 0, which always refuses: the XML side is 9, 1 or -1, and
    // both must equal TipoEmissao.
    const QChar digito = documento.Chave.size() > 34 ? documento.Chave.at(34) : QChar();
    const int tipoDaChave = digito.isDigit() ? digito.digitValue() : 0;
    const int tipoDoXML = nota.Ide.tpEmis == NFe::teOffLine ? 9 : nota.Ide.tpEmis == NFe::teNormal ? 1 : -1;
    // Emission dates are compared as days in the document's state, so a different hour within one
    // day is accepted.
    if (nota.Ide.serie != documento.Serie || nota.Ide.nNF != documento.Numero || nota.Ide.cNF != documento.CNF ||
        tipoDaChave != documento.TipoEmissao || tipoDoXML != documento.TipoEmissao ||
        NFe::DiaNaUF(id.UF, nota.Ide.dEmi) != NFe::DiaNaUF(id.UF, documento.Emissao) ||
        (autorizado && !nota.procNFe.dhRecbto.isValid()))
        Recusar("Numeracao/data do XML diverge do registro fiscal");

    Currency total, troco;
    {
        // The sale is rebuilt from the snapshot and must pass its conclusion check before its
        // total and change are used.
        const Vendas::TVenda venda(dados.Venda);
        venda.ValidarConclusao();
        total = venda.Total();
        troco = venda.Troco();
    }
    ConferirTotalEPagamentosNFe(&nota, total);

    QStringList vistos;
    const Vendas::TPagamentoVenda* congelado = nullptr;
    int ocorrencias = 0;
    // Identifiers must be present and unique because TrocoDoRecebimentoSC finds the share by ID;
    // with a repeated one, the last match would overwrite the others.
    for (const Vendas::TPagamentoVenda& p : dados.Venda.Pagamentos) {
        if (p.ID.isEmpty() || vistos.contains(p.ID))
            Recusar("Identidade de pagamento repetida/ausente no snapshot fiscal");
        vistos << p.ID;
        if (p.ID == recebimento.Pagamento.ID) {
            ++ocorrencias;
            congelado = &p;
        }
    }
    // The count is tested first, so `congelado` is not null when the next conditions dereference
    // it.
    if (ocorrencias != 1 || congelado->Estado != Vendas::TEstadoPagamento::epAprovado ||
        !MesmoPagamento(*congelado, recebimento.Pagamento))
        Recusar("Recebimento diverge do pagamento congelado na emissao");
    if (ResumoPagamentosNFe(nota) != resumoA) Recusar("Pagamentos/troco do XML divergem do snapshot fiscal");

    v.Recebido = recebimento.Pagamento.Valor;
    v.Troco = TrocoDoRecebimentoSC(dados.Venda.Pagamentos, troco, recebimento.Pagamento.ID);
    // The movement carries the net amount: 50.00 received with 12.50 of change gives 37.50.
    v.Movimento =
        MovimentoA2DoRecebimento(recebimento, TTipoDocumentoRecebimentoSC::tdVendaVinculada, v.Recebido - v.Troco);
    v.IDDocumento = documento.ID;
    v.IDVenda = documento.IDVenda;
    v.IDPagamento = recebimento.Pagamento.ID;
    v.Chave = documento.Chave;
    return v;
}

} // namespace Kestro::PDV::Fiscal
