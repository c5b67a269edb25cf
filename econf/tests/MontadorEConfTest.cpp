// The request validators of both events, one rule at a time.
#include <gtest/gtest.h>

#include "econf/MontadorEConf.h"
#include "econf/tests/PedidoEConfTeste.h"
#include "nfce/emission/GatewayNFCe.h"
#include "sale/Valores.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Teste::CancelamentoEConfTeste;
using Teste::ChaveEConfTeste;
using Teste::PedidoEConfTeste;

// Runs f and passes only when it throws EPreparacaoNFCe with exactly this message. Its failures
// are non-fatal, so one wrong case does not hide the rest of the table, and caso names the row in
// the output. mensagem must not be null, because a std::string is built from it.
void Recusa(const std::function<void()>& f, const char* mensagem, const char* caso) {
    try {
        f();
        // Reached only when f returned normally, meaning the validator accepted a request the case
        // expects it to refuse.
        ADD_FAILURE() << caso << ": aceito";
    } catch (const EPreparacaoNFCe& e) {
        // The whole text is compared, not just the type, so a case refused by some other rule
        // still fails. That also pins the order of the rules where a request breaks two of them.
        EXPECT_EQ(e.Mensagem().toStdString(), std::string(mensagem)) << caso;
    } catch (const Exception& e) {
        ADD_FAILURE() << caso << ": " << e.Mensagem().toStdString();
    }
}

// Each row starts from a valid request and changes only what its rule needs, so the refusal can be
// traced to that change. The row that changes nothing proves the starting request itself is
// accepted; if it fails, the other rows say little.
TEST(ValidadorPedidoEConf, Regras) {
    struct TCaso {
        const char* nome;
        // Edits the request in place, before validation.
        std::function<void(TPedidoEConf&)> mudar;
        const char* mensagem; // nullptr: accepted
    };
    // The explicit reference return type matters: without it the lambda would return a copy and
    // the edits would never reach the request. It needs at least one payment in the request.
    auto pag = [](TPedidoEConf& p) -> TPagamentoEConf& { return p.Pagamentos[0]; };
    // Shared by the rows that give an institution or a card brand without the transacional
    // establishment.
    const char* financeiros = "Dados financeiros EConf exigem estabelecimento transacional para o grupo completo";
    // Limits are tried on both sides: sequence 99 passes while 0 and 100 fail. The wrong-digit row
    // changes index 43, the last of the key, to '1' if it was '0' and to '0' otherwise, so it
    // always differs. "Bandeira" 28 lacks the establishment too, yet expects the brand message, so
    // the code is checked before the group rule; 01 gets past that check and falls on the group.
    const std::vector<TCaso> casos = {
        {"valido", [](TPedidoEConf&) {}, nullptr},
        {"sem pagamento 90 com 0",
         [&](TPedidoEConf& p) {
             // Means 90 goes with a zero value and is accepted; the next two rows break the pair
             // from either side, a zero value on the unchanged means and 1 on means 90.
             pag(p).Meio = QStringLiteral("90");
             pag(p).Valor = {};
         },
         nullptr},
        {"01 com 0", [&](TPedidoEConf& p) { pag(p).Valor = {}; }, "Valor do pagamento EConf incoerente"},
        {"90 com 1",
         [&](TPedidoEConf& p) {
             pag(p).Meio = QStringLiteral("90");
             pag(p).Valor = Currency::FromInt(1);
         },
         "Valor do pagamento EConf incoerente"},
        {"sequencia 0", [](TPedidoEConf& p) { p.Sequencia = 0; }, "Identidade do pedido EConf incompleta"},
        {"sequencia 100", [](TPedidoEConf& p) { p.Sequencia = 100; }, "Identidade do pedido EConf incompleta"},
        {"sequencia 99", [](TPedidoEConf& p) { p.Sequencia = 99; }, nullptr},
        {"sem documento", [](TPedidoEConf& p) { p.IDDocumento = QStringLiteral("  "); },
         "Identidade do pedido EConf incompleta"},
        {"ambiente 3", [](TPedidoEConf& p) { p.Ambiente = 3; }, "Identidade do pedido EConf incompleta"},
        {"emitente", [](TPedidoEConf& p) { p.CNPJ = QStringLiteral("11222333000182"); },
         "Emitente: informe CNPJ valido com 14 digitos"},
        {"modelo 55", [](TPedidoEConf& p) { p.Chave = ChaveEConfTeste(55); },
         "Chave EConf nao representa NFC-e do estabelecimento"},
        {"outra UF", [](TPedidoEConf& p) { p.UF = QStringLiteral("PR"); },
         "Chave EConf nao representa NFC-e do estabelecimento"},
        {"digito errado", [](TPedidoEConf& p) { p.Chave[43] = p.Chave[43] == u'0' ? u'1' : u'0'; },
         "Chave EConf nao representa NFC-e do estabelecimento"},
        {"sem data", [](TPedidoEConf& p) { p.DataEvento = 0; }, "Data do evento EConf obrigatoria"},
        {"versao com espaco", [](TPedidoEConf& p) { p.VersaoAplicativo = QStringLiteral("Kestro "); },
         "Versao do aplicativo: tamanho ou espacos externos invalidos"},
        {"versao longa", [](TPedidoEConf& p) { p.VersaoAplicativo = QString(21, u'x'); },
         "Versao do aplicativo: tamanho ou espacos externos invalidos"},
        {"versao com controle", [](TPedidoEConf& p) { p.VersaoAplicativo = QStringLiteral("a\tb"); },
         "Versao do aplicativo: caractere invalido"},
        {"sem pagamentos", [](TPedidoEConf& p) { p.Pagamentos.clear(); }, "EConf exige entre 1 e 100 pagamentos"},
        {"101 pagamentos",
         [](TPedidoEConf& p) {
             // Repeats the first payment until there are 101, one past the limit. The expected
             // message is the count's, so the copies are not refused for being equal.
             while (p.Pagamentos.size() < 101)
                 p.Pagamentos.append(p.Pagamentos[0]);
         },
         "EConf exige entre 1 e 100 pagamentos"},
        {"indicador 2", [&](TPedidoEConf& p) { pag(p).Indicador = QStringLiteral("2"); },
         "Indicador de pagamento EConf invalido"},
        {"meio 06", [&](TPedidoEConf& p) { pag(p).Meio = QStringLiteral("06"); }, "Meio de pagamento EConf invalido"},
        {"meio 1", [&](TPedidoEConf& p) { pag(p).Meio = QStringLiteral("1"); }, "Meio de pagamento EConf invalido"},
        {"descricao de um caractere",
         [&](TPedidoEConf& p) {
             // Means 99 has to be set as well: on the fixture's own means a description is refused
             // by another rule, with another message.
             pag(p).Meio = QStringLiteral("99");
             pag(p).Descricao = QStringLiteral("X");
         },
         "Descricao do meio de pagamento: tamanho ou espacos externos invalidos"},
        {"outros sem descricao", [&](TPedidoEConf& p) { pag(p).Meio = QStringLiteral("99"); },
         "Descricao do meio de pagamento: tamanho ou espacos externos invalidos"},
        {"outros descritos",
         [&](TPedidoEConf& p) {
             // The same "Vale" is refused in the next row, where the means stays unchanged.
             pag(p).Meio = QStringLiteral("99");
             pag(p).Descricao = QStringLiteral("Vale");
         },
         nullptr},
        {"descricao de dinheiro", [&](TPedidoEConf& p) { pag(p).Descricao = QStringLiteral("Vale"); },
         "Descricao do pagamento EConf somente para outros"},
        {"dia com hora", [&](TPedidoEConf& p) { pag(p).DataPagamento = 46000.5; },
         "Dia do pagamento EConf deve estar comprovado, sem horario"},
        {"transacional sem UF", [&](TPedidoEConf& p) { pag(p).CNPJTransacional = QStringLiteral("11222333000181"); },
         "Estabelecimento transacional: informe UF valida junto com o CNPJ"},
        {"UF EX",
         [&](TPedidoEConf& p) {
             // The CNPJ is a valid one, so the refusal can only come from the UF.
             pag(p).CNPJRecebedor = QStringLiteral("11222333000181");
             pag(p).UFRecebedor = QStringLiteral("EX");
         },
         "Estabelecimento recebedor: informe UF valida junto com o CNPJ"},
        {"UF sem CNPJ", [&](TPedidoEConf& p) { pag(p).UFTransacional = QStringLiteral("SP"); },
         "Estabelecimento transacional: informe CNPJ valido com 14 digitos"},
        {"instituicao invalida", [&](TPedidoEConf& p) { pag(p).CNPJInstituicao = QStringLiteral("00000000000000"); },
         "Instituicao financeira: informe CNPJ valido com 14 digitos"},
        {"instituicao sem transacional",
         [&](TPedidoEConf& p) { pag(p).CNPJInstituicao = QStringLiteral("11222333000181"); }, financeiros},
        {"bandeira sem transacional", [&](TPedidoEConf& p) { pag(p).Bandeira = QStringLiteral("01"); }, financeiros},
        {"bandeira 28", [&](TPedidoEConf& p) { pag(p).Bandeira = QStringLiteral("28"); }, "Bandeira EConf invalida"},
        {"grupo completo",
         [&](TPedidoEConf& p) {
             // The counterpart of the refused financial rows: with the establishment's CNPJ and UF
             // both present, institution, brand and authorisation are accepted together.
             TPagamentoEConf& g = pag(p);
             g.Meio = QStringLiteral("03");
             g.CNPJTransacional = QStringLiteral("11222333000181");
             g.UFTransacional = QStringLiteral("SP");
             g.CNPJInstituicao = QStringLiteral("11222333000181");
             g.Bandeira = QStringLiteral("99");
             g.Autorizacao = QStringLiteral("A1");
         },
         nullptr},
    };
    for (const TCaso& c : casos) {
        // A fresh request for each row, so no change carries over into the next.
        TPedidoEConf p = PedidoEConfTeste();
        c.mudar(p);
        // The null test must come first, since Recusa cannot take a null message.
        if (c.mensagem == nullptr)
            EXPECT_NO_THROW(TValidadorPedidoEConf().Validar(p)) << c.nome;
        else
            Recusa([&] { TValidadorPedidoEConf().Validar(p); }, c.mensagem, c.nome);
    }
    // Kept out of the table because Recusa accepts only EPreparacaoNFCe, while a value with a
    // third decimal place, 1.005, is refused with EValorVenda. It also goes through the free
    // function instead of the validator class.
    TPedidoEConf tresCasas = PedidoEConfTeste();
    tresCasas.Pagamentos[0].Valor = Currency::Parse(u"1.005");
    EXPECT_THROW(ValidarPedidoEConf(tresCasas), Vendas::EValorVenda);
}

// Same scheme as the test above, for the cancellation's own validator, whose messages differ even
// where the rule is alike, as with the application version.
TEST(ValidadorPedidoEConf, Cancelamento) {
    struct TCaso {
        const char* nome;
        std::function<void(TPedidoCancelamentoEConf&)> mudar;
        const char* mensagem;
    };
    // One message covers both sequences, the cancellation's and the original event's, and the ID,
    // which is refused for a trailing space alone.
    const char* identidade = "Identidade do cancelamento EConf incompleta";
    const std::vector<TCaso> casos = {
        {"valido", [](TPedidoCancelamentoEConf&) {}, nullptr},
        {"17 digitos", [](TPedidoCancelamentoEConf& c) { c.ProtocoloEConf = QStringLiteral("13526000000000123"); },
         nullptr},
        {"sequencia 0", [](TPedidoCancelamentoEConf& c) { c.Sequencia = 0; }, identidade},
        {"sequencia 100", [](TPedidoCancelamentoEConf& c) { c.Sequencia = 100; }, identidade},
        {"original 100", [](TPedidoCancelamentoEConf& c) { c.SequenciaOriginal = 100; }, identidade},
        {"ID com espaco", [](TPedidoCancelamentoEConf& c) { c.ID += u' '; }, identidade},
        {"CNPJ", [](TPedidoCancelamentoEConf& c) { c.CNPJ = QStringLiteral("00000000000000"); },
         "Emitente do cancelamento EConf deve possuir CNPJ valido"},
        {"UF", [](TPedidoCancelamentoEConf& c) { c.UF = QStringLiteral("EX"); },
         "Cancelamento EConf exige chave NFC-e do estabelecimento e UF"},
        {"modelo 55", [](TPedidoCancelamentoEConf& c) { c.Chave = ChaveEConfTeste(55); },
         "Cancelamento EConf exige chave NFC-e do estabelecimento e UF"},
        {"protocolo de 16", [](TPedidoCancelamentoEConf& c) { c.ProtocoloEConf = QStringLiteral("1352600000000012"); },
         "Protocolo do EConf original deve conter 15 ou 17 digitos"},
        {"sem data", [](TPedidoCancelamentoEConf& c) { c.DataEvento = 0; }, "Data do cancelamento EConf obrigatoria"},
        {"versao vazia", [](TPedidoCancelamentoEConf& c) { c.VersaoAplicativo.clear(); },
         "Versao do aplicativo deve conter de 1 a 20 caracteres"},
        {"versao com controle", [](TPedidoCancelamentoEConf& c) { c.VersaoAplicativo = QStringLiteral("a\u0001b"); },
         "Versao do aplicativo contem caractere invalido"},
    };
    for (const TCaso& c : casos) {
        // Built anew for each row, as the changes are made in place.
        TPedidoCancelamentoEConf p = CancelamentoEConfTeste();
        c.mudar(p);
        if (c.mensagem == nullptr)
            EXPECT_NO_THROW(TValidadorPedidoCancelamentoEConf().Validar(p)) << c.nome;
        else
            Recusa([&] { TValidadorPedidoCancelamentoEConf().Validar(p); }, c.mensagem, c.nome);
    }
}

} // namespace
} // namespace Kestro::PDV::Fiscal
