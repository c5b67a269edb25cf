/*
 * Creates a separate database with a single picture table and writes pictures to it, each write on
 * its own connection and in its own confirmed transaction.
 */
#include "checkout/entrada/tests/RetaguardaTeste.h"

#include "foundation/database/Transacao.h"

namespace Kestro::Teste {

namespace {

TModeloBanco ModeloRetaguarda() {
    TModeloBanco m;
    m.Nome = QStringLiteral("retaguarda_imagens");
    m.Impressao = QStringLiteral("1");
    m.Preparar = [](BancoDados::TConexao& c) {
        BancoDados::TTransacao tx = c.IniciarTransacao();
        tx.Executar(QStringLiteral(
            "create table tb_produto_imagem (id_produto integer not null primary key, imagem blob sub_type 0)"));
        tx.Confirmar();
    };
    return m;
}

} // namespace

TRetaguardaTeste::TRetaguardaTeste() : FBanco(TBancoTeste::Novo(ModeloRetaguarda())) {}

// Inserting a product that already has a row breaks the primary key, while replacing one that has
// no row changes nothing.
void TRetaguardaTeste::Imagem(int32_t produto, const QByteArray& bytes, bool substituir) {
    BancoDados::TConexao c = FBanco.Conectar();
    BancoDados::TTransacao tx = c.IniciarTransacao();
    // The parameters are bound by name, so one list serves both statements although they use :B
    // and :P in opposite order.
    tx.Executar(substituir ? QStringLiteral("update tb_produto_imagem set imagem = :B where id_produto = :P")
                           : QStringLiteral("insert into tb_produto_imagem (id_produto, imagem) values (:P, :B)"),
                {{"P", produto}, {"B", bytes}});
    tx.Confirmar();
}

} // namespace Kestro::Teste
