/*
 * Keeps the XML of an already issued coupon in a row of its own and reads from such XML how the
 * sale was paid. Preserving reads the coupon under a lock, compares it with the identity found in
 * the XML, and then either inserts a row or reuses the matching one. Documents are handed out
 * through one load that checks the hash and compares the columns with the XML again. The payments
 * reader is independent of the database: it takes the XML and the expected key and returns amounts
 * per means with the change already taken out of cash.
 */
#include "cancellation/historic/DocumentosHistoricos.h"

#include <QUuid>

#include "cancellation/historic/internal/Historico.h"
#include "foundation/core/Hash.h"
#include "nfce/document/ConversaoNFeItens.h"
#include "nfce/document/model/NFe.h"

namespace Kestro::PDV::Cancelamento {

using namespace BancoDados;
using namespace Interno;
using Vendas::TUnidadeTrabalho;

namespace {

// The coupon's exact emission text binds back to its own timestamp.
const QString EmissaoExata = QStringLiteral("cast(cast(:X as varchar(30)) as timestamp)");

// The hash shows that the XML is still the text that was stored, but says nothing about the other
// columns. The XML is therefore parsed again and its key, protocol, CNPJ, environment and UF
// compared with them.
void ConferirDocumentoHistorico(const TDocumentoHistorico& d, ILeitorDocumentoHistorico& leitor) {
    if (Sha256Hex(d.XML) != d.XMLHash || d.Terminal < 1 || d.Terminal > 32767 || d.Operador < 1 ||
        !Preenchida(d.EmissaoOriginal) || !Preenchida(d.PreservadoEm))
        Operacao(QStringLiteral("Documento historico perdeu integridade"));
    const Fiscal::TIdentificacaoDocumentoHistorico id = leitor.Ler(d.XML);
    if (id.Modelo != 65 || id.CNPJ != d.CNPJ || id.Ambiente != d.Ambiente || id.Chave != d.Chave ||
        id.Protocolo != d.Protocolo || id.UF != d.UF)
        Operacao(QStringLiteral("Identidade historica diverge do XML preservado"));
}

} // namespace

TDocumentosHistoricosFireDAC::TDocumentosHistoricosFireDAC(std::shared_ptr<TConexao> conexao,
                                                           std::shared_ptr<ILeitorDocumentoHistorico> leitor)
    : FConexao(std::move(conexao)), FLeitor(std::move(leitor)) {
    // Tests the members because the parameters have already been moved from.
    if (!FConexao || !FLeitor) throw EArgumentNilException(QStringLiteral("Conexao/Leitor"));
}

TDocumentoHistorico TDocumentosHistoricosFireDAC::Carregar(const QString& id) {
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    return Carregar(u, id);
}

TDocumentoHistorico TDocumentosHistoricosFireDAC::Carregar(TUnidadeTrabalho& u, const QString& id) {
    const auto r = u.Registro(QStringLiteral("select ID, TERMINAL, EMISSAO_ORIGINAL, CNPJ, AMBIENTE, UF, CHAVE, "
                                             "PROTOCOLO, XML_ORIGINAL, XML_HASH, OPERADOR, PRESERVADO_EM from "
                                             "TB_PDV_DOCUMENTO_HIST where ID = :D"),
                              {{"D", id}});
    if (!r) Argumento(QStringLiteral("Documento historico nao encontrado"));
    TDocumentoHistorico d;
    d.ID = r->Texto("ID");
    d.Terminal = r->Inteiro("TERMINAL");
    d.EmissaoOriginal = r->DataHora("EMISSAO_ORIGINAL");
    d.CNPJ = r->Texto("CNPJ");
    d.Ambiente = r->Inteiro("AMBIENTE");
    d.UF = r->Texto("UF");
    d.Chave = r->Texto("CHAVE");
    d.Protocolo = r->Texto("PROTOCOLO");
    d.XML = r->Texto("XML_ORIGINAL");
    d.XMLHash = r->Texto("XML_HASH");
    d.Operador = r->Inteiro("OPERADOR");
    d.PreservadoEm = r->DataHora("PRESERVADO_EM");
    ConferirDocumentoHistorico(d, *FLeitor);
    return d;
}

// Searches a window of one millisecond, closed below and open above, because the stored moment may
// be finer than a QDateTime: a coupon at 10:00:00.1234 is found by 10:00:00.123. Returns nullopt
// when the coupon was not preserved, while a row that is found but fails its checks still throws.
std::optional<TDocumentoHistorico> TDocumentosHistoricosFireDAC::PorCupom(int terminal, const QDateTime& emissao) {
    TUnidadeTrabalho u(*FConexao, nullptr, TOpcoesTransacao::Leitura());
    const auto r = u.Registro(QStringLiteral("select first 1 ID from TB_PDV_DOCUMENTO_HIST where TERMINAL = :T and "
                                             "EMISSAO_ORIGINAL >= :E and EMISSAO_ORIGINAL < dateadd(1 millisecond to "
                                             "cast(:E as timestamp))"),
                              {{"T", terminal}, {"E", emissao}});
    if (!r) return std::nullopt;
    return Carregar(u, r->Texto("ID"));
}

// Can be repeated for the same coupon: the existing row is returned, with its first operator, as
// long as the coupon still carries the same XML. Any refusal throws before the commit at the end.
TDocumentoHistorico TDocumentosHistoricosFireDAC::Preservar(int terminal, const QDateTime& emissao, const QString& cnpj,
                                                            int ambiente, int operador) {
    if (terminal < 1 || terminal > 32767 || !Preenchida(emissao) || cnpj.size() != 14 ||
        (ambiente != 1 && ambiente != 2) || operador < 1)
        Argumento(QStringLiteral("Contexto de preservacao historica invalido"));
    ExigirSemTransacao(*FConexao, QStringLiteral("Preservacao exige transacao propria"));
    TUnidadeTrabalho u(*FConexao, nullptr);
    // The coupon of that millisecond (the legacy key may carry finer fractions), locked.
    const QList<TRegistro> cupons = u.Linhas(
        QStringLiteral("select DFE_MODELO, DFE_CHAVE, DFE_XML, trim(cast(DT_EMISSAO as varchar(30))) as EXATA from "
                       "TB_CUPOM where ECF = :T and DT_EMISSAO >= :E and DT_EMISSAO < dateadd(1 millisecond to "
                       "cast(:E as timestamp)) with lock"),
        {{"T", terminal}, {"E", emissao}});
    // The window must hold exactly one coupon. None gives nothing to preserve, and two in the same
    // millisecond would make it a guess which was meant.
    if (cupons.size() != 1 || cupons.front().Nulo("DFE_MODELO") || cupons.front().Inteiro("DFE_MODELO") != 65)
        Argumento(QStringLiteral("Origem historica nao representa NFC-e"));
    const TRegistro& c = cupons.front();
    const QString xml = c.Texto("DFE_XML");
    const QString chaveCupom = c.Texto("DFE_CHAVE").trimmed();
    // The database's own text of the moment keeps the fraction that a QDateTime would cut. The
    // equality lookups and the insert below bind this text, so the preserved row carries the
    // coupon's exact moment.
    const QString exata = c.Texto("EXATA");
    const Fiscal::TIdentificacaoDocumentoHistorico id = FLeitor->Ler(xml);
    // An empty key on the coupon is tolerated and the XML's key is used; a filled one must agree
    // with the XML.
    if (id.Modelo != 65 || id.CNPJ != cnpj || id.Ambiente != ambiente ||
        (!chaveCupom.isEmpty() && chaveCupom != id.Chave))
        Argumento(QStringLiteral("Origem historica diverge do estabelecimento ou ambiente"));
    // A coupon that is linked to a persisted sale belongs to that flow, and preserving it here as
    // well would give it two records.
    if (u.Registro(QStringLiteral("select first 1 1 from TB_PDV_VENDA where LEGADO_ECF = :T and LEGADO_EMISSAO = ") +
                       EmissaoExata,
                   {{"T", terminal}, {"X", exata}}))
        Operacao(QStringLiteral("Documento pertence ao fluxo de venda persistida"));

    TDocumentoHistorico d;
    if (const auto existente = u.Registro(
            QStringLiteral("select ID from TB_PDV_DOCUMENTO_HIST where TERMINAL = :T and EMISSAO_ORIGINAL = ") +
                EmissaoExata,
            {{"T", terminal}, {"X", exata}})) {
        d = Carregar(u, existente->Texto("ID"));
        // The first preserved copy stands. If the coupon now shows another XML, the call stops
        // instead of replacing the evidence or returning something that differs from the coupon.
        if (d.XML != xml || d.Chave != id.Chave || d.CNPJ != cnpj || d.Ambiente != ambiente)
            Operacao(QStringLiteral("Origem mudou depois de preservada; confira o documento original"));
    } else {
        const QString novo = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        u.Executar(QStringLiteral("insert into TB_PDV_DOCUMENTO_HIST (ID, TERMINAL, EMISSAO_ORIGINAL, CNPJ, AMBIENTE, "
                                  "UF, CHAVE, PROTOCOLO, XML_ORIGINAL, XML_HASH, OPERADOR) values (:ID, :T, ") +
                       EmissaoExata + QStringLiteral(", :C, :A, :UF, :K, :P, :XML, :H, :O)"),
                   {{"ID", novo},
                    {"T", terminal},
                    {"X", exata},
                    {"C", cnpj},
                    {"A", ambiente},
                    {"UF", id.UF},
                    {"K", id.Chave},
                    {"P", id.Protocolo},
                    {"XML", xml},
                    {"H", Sha256Hex(xml)},
                    {"O", operador}});
        // Reads the new row back so the same checks run on what the database really holds, before
        // the commit. PRESERVADO_EM is not among the inserted columns, yet the check requires it
        // to be filled.
        d = Carregar(u, novo);
    }
    u.Confirmar();
    return d;
}

namespace {

// A money value of the XML: within 0..999999999999.99 and with at most two decimals.
Currency ConverterValorHistorico(const Fiscal::NFe::TDecimal& v) {
    using Fiscal::NFe::TDecimal;
    // Scaled by two places, 99999999999999 stands for 999999999999.99.
    static const TDecimal maximo = TDecimal::FromScaled(99999999999999, 2);
    if (v.IsNegative() || v > maximo) Argumento(QStringLiteral("Valor historico invalido"));
    // A value that changes when rounded has more than two decimals: 10.005 is refused here instead
    // of losing its half cent in the conversion.
    if (v.Arredondar(2) != v) Argumento(QStringLiteral("Valor historico exige duas casas decimais"));
    return v.ToCurrency();
}

} // namespace

// Sorts the payments by how they can go back and proves that they add up. With a total of 100,
// cash 70, an integrated card 40 and change 10, the sum is 110 and 110 - 10 gives the total. Cash
// ends at 60 and integrated at 40, so the means add up to 100 again, as the balance calculation
// demands.
TPagamentosHistoricos TLeitorPagamentosHistoricosKac::Ler(const QString& xml, const QString& chaveEsperada) {
    using namespace Fiscal::NFe;
    TNFe nota;
    const Fiscal::TIdentificacaoDocumentoHistorico id = Fiscal::LerDocumentoHistorico(xml, nota);
    // An empty expected key is refused as well, so a caller without a key cannot skip the
    // comparison.
    if (chaveEsperada.isEmpty() || chaveEsperada != id.Chave)
        Argumento(QStringLiteral("Pagamentos pertencem a outro documento"));
    TPagamentosHistoricos r;
    r.Chave = id.Chave;
    r.Total = ConverterValorHistorico(nota.Total.ICMSTot.vNF);
    const Currency troco = ConverterValorHistorico(nota.pag.vTroco);
    if (!(r.Total > Currency()) || nota.pag.Count() == 0)
        Argumento(QStringLiteral("Documento sem pagamentos historicos verificaveis"));
    Currency soma;
    for (int i = 0; i < nota.pag.Count(); ++i) {
        const TpagCollectionItem& p = nota.pag[i];
        const Currency v = ConverterValorHistorico(p.vPag);
        soma += v;
        if (!(v > Currency())) Argumento(QStringLiteral("Pagamento historico sem valor positivo"));
        const QString meio = FormaPagamentoToStr(p.tPag);
        if (meio == u"01") {
            r.Dinheiro += v;
        } else if (meio == u"03" || meio == u"04") {
            // The integration mode decides whether a card amount needs a bank reversal or is
            // returned by hand, so a card that does not state it is refused, not assigned by
            // default.
            if (p.tpIntegra == tiPagIntegrado)
                r.Integrado += v;
            else if (p.tpIntegra == tiPagNaoIntegrado)
                r.CartaoExterno += v;
            else
                Argumento(QStringLiteral("Cartao historico sem modalidade de integracao"));
        } else if (meio == u"20") {
            r.PixManual += v;
        } else {
            // An unknown means stops the reading; leaving it out would produce limits that do not
            // cover the whole sale.
            Argumento(QStringLiteral("Meio de pagamento historico exige analise"));
        }
    }
    // Change is given in cash, so it may not exceed the cash received: 5 in cash with change of 10
    // is refused even if the total agrees. This also keeps the subtraction below from going
    // negative.
    if (r.Total != soma - troco || troco > r.Dinheiro)
        Argumento(QStringLiteral("Pagamentos ou troco divergem do total historico"));
    r.Dinheiro -= troco;
    return r;
}

} // namespace Kestro::PDV::Cancelamento
