/*
 * Sets up a Santa Catarina shop in a test database and takes concluded sales through the fiscal
 * store. The steps build on each other: Preparar reserves the queue row and stores the XML, Enviar
 * starts the attempt on that result, and Responder needs the reservation and attempt identifier
 * kept in TEnvio. Documento is loaded again after these steps, so that tests see the stored state.
 */
#include "fiscal_files/tests/CenarioEstoqueSC.h"

#include <gtest/gtest.h>

#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal::Teste {

TOpcoesArmazenamentoFiscal OpcoesCapturaSC() {
    TOpcoesArmazenamentoFiscal o;
    // The capture uses the connection and transaction of the attempt, so the stock position is
    // committed or rolled back together with it.
    o.CapturarEstoqueSC = [](Vendas::TUnidadeTrabalho& u, const QString& tentativa) {
        (void)TPosicaoEstoqueSCFireDAC(&u.Conexao()).CapturarTentativaNoSnapshot(u.Transacao(), tentativa, false);
    };
    return o;
}

void SemearLojaSC(Kestro::Teste::TBancoFiscalTeste& dados, int produtos, const QString& uf) {
    dados.Sql(QStringLiteral("delete from TB_EMPRESA"));
    dados.Sql(QStringLiteral("insert into TB_EMPRESA (ID_EMPRESA, RAZAO_SOCIAL, CNPJ, UF) values (1, 'Loja SC', :C, "
                             ":U)"),
              {{"C", Kestro::Teste::CNPJFiscalTeste}, {"U", uf}});
    // The stock equals the product number, so three products hold 1, 2 and 3 and a mixed-up row
    // shows.
    dados.Sql(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin insert into "
                             "TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE) values (:i, "
                             "'Produto ' || :i, 'UN', 1, :i); i = i + 1; end end")
                  .arg(produtos));
}

TCenarioEstoqueSC::TCenarioEstoqueSC(const BancoDados::TParametrosConexao& parametros, int produtos,
                                     TOpcoesArmazenamentoFiscal opcoes)
    : Dados(parametros) {
    SemearLojaSC(Dados, produtos);
    Dados.SemearNumeracao(0);
    Conexao = Dados.NovaConexao();
    Armazenamento = std::make_shared<TArmazenamentoFiscalFireDAC>(Conexao, std::move(opcoes));
    Gateway.CodigoUF = 42;
}

TCenarioEstoqueSC::TEnvio TCenarioEstoqueSC::Preparar(int tipoEmissao) {
    TEnvio e;
    e.Venda = Dados.VendaConcluida();
    EXPECT_TRUE(Armazenamento->TentarReservar(e.Venda.Pendencia, QStringLiteral("FILA-SC"), 300, e.Reserva));
    const TDocumentoFiscal d =
        Armazenamento->ObterOuCriarDocumento(e.Reserva, Kestro::Teste::NovoDocumentoTeste(1, tipoEmissao));
    const TXMLPreparadoFiscal x = Gateway.Preparar(d);
    Armazenamento->GravarXMLPreparado(e.Reserva, d.ID, x.Chave, x.XML);
    e.Documento = Armazenamento->CarregarDocumento(d.ID);
    return e;
}

TCenarioEstoqueSC::TEnvio TCenarioEstoqueSC::Enviar() {
    TEnvio e = Preparar();
    e.Tentativa = NovoIdentificadorFiscal();
    EXPECT_TRUE(Armazenamento->IniciarTentativa(e.Reserva, e.Documento.ID, e.Tentativa, AcaoEnviar));
    e.Documento = Armazenamento->CarregarDocumento(e.Documento.ID);
    return e;
}

void TCenarioEstoqueSC::Responder(TEnvio& e, const TResposta& resposta) {
    // The answer must be queued before Transmitir runs in the next statement.
    Gateway.Respostas.push_back(resposta);
    Armazenamento->ConcluirTentativa(e.Reserva, e.Tentativa, Gateway.Transmitir(e.Documento));
    e.Documento = Armazenamento->CarregarDocumento(e.Documento.ID);
}

} // namespace Kestro::PDV::Fiscal::Teste
