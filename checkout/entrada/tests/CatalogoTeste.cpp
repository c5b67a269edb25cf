/*
 * Completes the fixture sale database for the entry tests: it makes the existing products
 * sellable, then adds the catalogue, its EANs and references, and four customers. SetUp also
 * builds the sale service over a store that can lose answers, and the product rows go through one
 * insert helper. Tests compare exact ids, prices and orders, so a changed row here changes their
 * expected values.
 */
#include "checkout/entrada/tests/CatalogoTeste.h"

namespace Kestro::PDV::Teste {

void FixtureEntrada::SetUp() {
    // Comes first: the lines below use the database and the store of the base fixture.
    FixtureVenda::SetUp();
    // The default locale belongs to the whole process and stays set after the test.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    FPerdida = std::make_shared<TArmazenamentoRespostaPerdida>(FLoja.Armazenamento);
    // The service writes through the wrapper, so a test can lose the answer of a command. The
    // clock is read from FAgora at the time of use, not copied now.
    FServico = std::make_shared<Vendas::TServicoVendas>(FPerdida, [this] { return FAgora; });
    // Has no condition, so it must run before the inserts below if it is to touch the base
    // fixture's products alone.
    Sql(QStringLiteral("update TB_PRODUTO set ALIQUOTA_TIPO = 'T ', ALIQUOTA_VALOR = 18, TIPO_PRODUCAO = 'T'"));
    Produto(789, "ARROZ TIPO 1", "UN", "5.49");
    Produto(790, "LEITE INTEGRAL", "UN", "4");
    Produto(50, "ARROZ INTEGRAL", "UN", "7.90");
    Produto(60, "ARROZ PARBOILIZADO", "UN", "6.50");
    Produto(70, "50% DESCONTO", "UN", "1");
    Produto(123, "SABONETE", "UN", "2.35");
    Produto(456, "QUEIJO PRATO", "KG", "24.69", "S", "S");
    Produto(457, "PAO FRANCES", "UN", "0.50", "N", "S");
    Produto(458, "QUEIJO SEM PRECO", "KG", "0", "S", "S");
    // The last three flags are weighed, sold at the scale and active; the final "N" makes this the
    // inactive product.
    Produto(126, "ARROZ ANTIGO", "UN", "3", "N", "N", "N");
    Sql(QStringLiteral("insert into TB_PRODUTO_EAN (ID_PRODUTO, EAN) values (789, :E)"), {{"E", EANArroz}});
    Sql(QStringLiteral("insert into TB_PRODUTO_EAN (ID_PRODUTO, EAN, MULTIPLICADOR) values (790, :E, 6)"),
        {{"E", EANCaixaLeite}});
    // The shared reference is stored once in the product row and once in the table of further
    // references, so that a search has to look in both.
    Sql(QStringLiteral("update TB_PRODUTO set REFERENCIA = :R where ID_PRODUTO = 50"), {{"R", ReferenciaDupla}});
    Sql(QStringLiteral("insert into TB_PRODUTO_REFERENCIA (ID_PRODUTO, REFERENCIA) values (60, :R)"),
        {{"R", ReferenciaDupla}});
    // Columns are code, name, document, telephone, CEP and situation; the empty ones are there for
    // the display tests.
    const char* Clientes[][6] = {
        {"12", "MARIA DA SILVA", "12345678901", "4833334444", "88010000", "L"},
        {"120", "JOAO PEREIRA", "98765432100", "48999998888", "", "L"},
        {"7", "ANA COMERCIO LTDA", "11222333000181", "", "88015120", "L"},
        {"8", "CARLOS BLOQUEADO", "1234567890", "123", "", "B"},
    };
    for (const auto& c : Clientes)
        Sql(QStringLiteral("insert into TB_CLIENTE (ID_CLIENTE, NOME, CPF_CNPJ, TELEFONE, CEP, SITUACAO, ENDERECO, "
                           "CIDADE, UF, OBSERVACAO) values (:I, :N, :D, :T, :C, :S, 'RUA A, 10', 'FLORIANOPOLIS', "
                           "'SC', 'cliente de teste')"),
            {{"I", QString::fromLatin1(c[0]).toInt()},
             {"N", QString::fromLatin1(c[1])},
             {"D", QString::fromLatin1(c[2])},
             {"T", QString::fromLatin1(c[3])},
             {"C", QString::fromLatin1(c[4])},
             {"S", QString::fromLatin1(c[5])}});
}

void FixtureEntrada::Produto(int id, const char* descricao, const char* unidade, const char* preco,
                             const char* pesado, const char* balanca, const char* ativo) {
    // Stock, tax and production kind are fixed, so these products differ just in what the
    // parameters give.
    Sql(QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE, "
                       "ALIQUOTA_TIPO, ALIQUOTA_VALOR, TIPO_PRODUCAO, PESADO, BALANCA, ATIVO, CFOP) values (:I, :D, "
                       ":U, :P, 100, 'T ', 18, 'T', :PS, :B, :A, 5102)"),
        {{"I", id},
         {"D", QString::fromUtf8(descricao)},
         {"U", QString::fromLatin1(unidade)},
         {"P", Currency::Parse(QString::fromLatin1(preco))},
         {"PS", QString::fromLatin1(pesado)},
         {"B", QString::fromLatin1(balanca)},
         {"A", QString::fromLatin1(ativo)}});
}

} // namespace Kestro::PDV::Teste
