#pragma once
// A second Firebird database standing in for the back office: the product
// picture table only (tb_produto_imagem, id_produto and its imagem blob).
#include <QByteArray>

#include "foundation/database/Conexao.h"
#include "testsupport/database/BancoTeste.h"

namespace Kestro::Teste {

class TRetaguardaTeste {
public:
    TRetaguardaTeste();
    [[nodiscard]] BancoDados::TParametrosConexao Parametros() const { return FBanco.Parametros(); }
    // Inserts (or, with substituir, replaces) a product's picture.
    void Imagem(int32_t produto, const QByteArray& bytes, bool substituir = false);

private:
    TBancoTeste FBanco;
};

} // namespace Kestro::Teste
