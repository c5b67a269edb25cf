/*
 * Supplies the data of a sale that can become an NFC-e and drives such a sale through the sale
 * service. The item built here goes into the sale that is opened, paid and concluded below, while
 * the issuer is handed out separately for the note's assembly. Quantity, price and payment have to
 * keep agreeing.
 */
#include "testsupport/fiscal/VendaNFCeTeste.h"

#include "nfce/emission/context/ProdutoFiscalNFCe.h"
#include "testsupport/sale/VendaTesteUtil.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::Teste {

using namespace PDV;

Vendas::TItemVenda ItemVendaNFCe(const QString& id, const char* quantidade, const char* unitario) {
    Vendas::TItemVenda i = Vendas::Teste::ItemFiscal(id, quantidade, unitario, 10);
    Fiscal::TProdutoFiscalNFCe p;
    p.IDProduto = 10;
    p.CFOP = QStringLiteral("5102");
    p.NCM = QStringLiteral("22021000");
    p.CST = QStringLiteral("000");
    p.PISCST = QStringLiteral("01");
    p.COFINSCST = QStringLiteral("01");
    p.CClassTrib = QStringLiteral("000001");
    p.AliquotaICMS = Currency::Parse(QStringLiteral("18"));
    p.AliquotaPIS = Currency::Parse(QStringLiteral("0.65"));
    p.AliquotaCOFINS = Currency::Parse(QStringLiteral("3"));
    QString json = p.ParaJSON();
    // The closing brace is cut off so that two more fields fit in the same object: {"a":1} becomes
    // {"a":1,"orig":"0","aliq":"18"}. The added text starts with a comma, so the object must
    // already hold a field.
    json.chop(1);
    i.DadosFiscais = json + QStringLiteral(R"(,"orig":"0","aliq":"18"})");
    return i;
}

Fiscal::TEmitenteNFCe EmitenteNFCeTeste(bool minasGerais) {
    Fiscal::TEmitenteNFCe e;
    e.CNPJ = QStringLiteral("11.222.333/0001-81");
    e.RazaoSocial = QStringLiteral("EMPRESA TESTE LTDA");
    e.Fantasia = QStringLiteral("LOJA TESTE");
    e.Telefone = QStringLiteral("1133334444");
    e.CRT = 3;
    e.Logradouro = QStringLiteral("RUA DAS FLORES");
    e.Numero = QStringLiteral("100");
    e.Bairro = QStringLiteral("CENTRO");
    // These fields change together: the municipality code begins with the state's code, 31 for MG
    // and 35 for SP.
    if (minasGerais) {
        e.IE = QStringLiteral("0623079040081");
        e.CEP = 30110000;
        e.CodigoMunicipio = 3106200;
        e.Municipio = QStringLiteral("BELO HORIZONTE");
        e.UF = QStringLiteral("MG");
    } else {
        e.IE = QStringLiteral("110042490114");
        // The postcode 01001-000 loses its leading zero as a number.
        e.CEP = 1001000;
        e.CodigoMunicipio = 3550308;
        e.Municipio = QStringLiteral("SAO PAULO");
        e.UF = QStringLiteral("SP");
    }
    return e;
}

// The item goes in before the payments start, and the payment is approved before the sale is
// concluded. One cash payment of 10.00 covers 2 x 5.00 exactly. For the sale V1 the payment is
// PG-V1 and its approval key APROVA-PG-V1, so sales with different IDs do not share keys.
void ConcluirVendaNFCe(Vendas::TServicoVendas& servico, const QString& id, int terminal, int operador) {
    using namespace Vendas;
    servico.Abrir(id, QStringLiteral("AB-") + id, terminal, operador, 3);
    servico.AdicionarItem(id, QStringLiteral("IT-") + id, ItemVendaNFCe(QStringLiteral("1"), "2", "5.00"));
    servico.IniciarPagamentos(id, QStringLiteral("INI-") + id);
    const QString pg = QStringLiteral("PG-") + id;
    servico.CriarPagamento(id, QStringLiteral("CRIAR-") + pg,
                           Vendas::Teste::Pagamento(pg, TMeioPagamentoVenda::mpDinheiro, "10.00", 1));
    servico.IniciarProcessamentoPagamento(id, QStringLiteral("PROC-") + pg, pg);
    servico.AtualizarPagamento(id, QStringLiteral("APROVA-") + pg, pg, TEstadoPagamento::epAprovado, QString(),
                               QString());
    (void)servico.Concluir(id, QStringLiteral("FIM-") + id, false);
}

} // namespace Kestro::Teste
