#pragma once
// Fresh databases embedded or through the loopback server, for tests that
// must hold for both kinds of connection.
#include <QString>
#include <ostream>

#include "foundation/database/Conexao.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/ServidorFirebird.h"

namespace Kestro::BancoDados::Teste {

enum class TModoConexao { Embarcado, Servidor };

inline std::ostream& operator<<(std::ostream& os, TModoConexao m) {
    return os << (m == TModoConexao::Embarcado ? "Embarcado" : "Servidor");
}

inline TParametrosConexao NovoBanco(TModoConexao modo, const Kestro::Teste::TModeloBanco& modelo =
                                                           Kestro::Teste::ModeloVazio()) {
    if (modo == TModoConexao::Servidor) return Kestro::Teste::NovoBancoRemoto(modelo);
    return Kestro::Teste::TBancoTeste::Novo(modelo).Parametros();
}

inline TConexao Aberta(const TParametrosConexao& p) {
    TConexao c(p);
    c.Abrir();
    return c;
}

// Runs DDL and commits.
inline void Ddl(TConexao& c, const QString& sql) {
    TTransacao tx = c.IniciarTransacao();
    tx.Executar(sql);
    tx.Confirmar();
}

} // namespace Kestro::BancoDados::Teste
