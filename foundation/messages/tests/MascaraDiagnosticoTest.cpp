#include <gtest/gtest.h>

#include "foundation/messages/MascaraDiagnostico.h"

using Kestro::PDV::Apresentacao::MascararDadosDiagnostico;

namespace {
std::string Mascarar(const char* texto) { return MascararDadosDiagnostico(QString::fromUtf8(texto)).toStdString(); }
} // namespace

TEST(MascaraDiagnostico, XmlFiscalSaiEOCodigoFiscalFicaUmaVez) {
    const char* texto =
        "Rejeicao da SEFAZ. cStat: 539\r\n"
        "<nfeProc versao=\"4.00\"><NFe><infNFe Id=\"NFe4219\"><dest><CPF>12345678909</CPF>"
        "<xNome>MARIA</xNome></dest><cStat>539</cStat></infNFe></NFe></nfeProc>";
    const std::string r = Mascarar(texto);
    EXPECT_EQ(r, "Rejeicao da SEFAZ. cStat: 539\r\n[XML fiscal omitido]\r\nCodigo fiscal: 539");
    EXPECT_EQ(r.find("12345678909"), std::string::npos);
    EXPECT_EQ(r.find("MARIA"), std::string::npos);
}

TEST(MascaraDiagnostico, CodigosDiferentesSobrevivemEmOrdem) {
    EXPECT_EQ(Mascarar("cStat=204 e depois rejeicao (539)"),
              "cStat=204 e depois rejeicao (539)\r\nCodigo fiscal: 204\r\nCodigo fiscal: 539");
    EXPECT_EQ(Mascarar("Rejeitada: 1234"), "Rejeitada: 1234\r\nCodigo fiscal: 1234");
}

TEST(MascaraDiagnostico, LinhasComDadoSensivelSaoTrocadasInteiras) {
    struct Caso {
        const char* entrada;
        const char* saida;
    };
    const Caso casos[] = {
        {"Falha ao abrir o certificado\nsenha do certificado: 1234abc\nfim",
         "Falha ao abrir o certificado\n[Dado sensivel omitido]\nfim"},
        {"cliente JOAO DA SILVA bloqueado", "[Dado sensivel omitido]"},
        {"usuario=ana; perfil caixa", "[Dado sensivel omitido]"},
        {"Authorization: Bearer abc.def", "[Dado sensivel omitido]"},
        {"número do cartão 4111", "[Dado sensivel omitido]"},
        {"Venda 42 concluida", "Venda 42 concluida"},
    };
    for (const auto& c : casos) EXPECT_EQ(Mascarar(c.entrada), c.saida) << c.entrada;
}

TEST(MascaraDiagnostico, DocumentosCartoesEContatos) {
    struct Caso {
        const char* entrada;
        const char* saida;
    };
    const Caso casos[] = {
        {"Documento 123.456.789-09 recusado", "Documento [Documento omitido] recusado"},
        {"Emitente 12.345.678/0001-95 ok", "Emitente [Documento omitido] ok"},
        {"Documento 12345678909 recusado", "Documento [Identificador omitido]recusado"},
        {"Emitente 12345678000195.", "Emitente [Identificador omitido]."},
        {"Pago com 4111 1111 1111 1111 hoje", "Pago com [Identificador omitido]hoje"},
        {"Pedido 1234567890 (dez digitos)", "Pedido 1234567890 (dez digitos)"},
        {"Escreva para suporte@loja.com.br hoje", "Escreva para [Contato omitido] hoje"},
    };
    for (const auto& c : casos) EXPECT_EQ(Mascarar(c.entrada), c.saida) << c.entrada;
}

TEST(MascaraDiagnostico, CredenciaisNoEnderecoWebMantemEsquemaEHost) {
    EXPECT_EQ(Mascarar("Falha em https://loja:s3gr3d0@retaguarda.loja.com.br/api"),
              "Falha em https://[Credenciais omitidas]@retaguarda.loja.com.br/api");
    EXPECT_EQ(Mascarar("http://admin:x@192.168.0.10:8080/"), "http://[Credenciais omitidas]@192.168.0.10:8080/");
}
