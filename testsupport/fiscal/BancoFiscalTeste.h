#pragma once
// A migrated database for the fiscal tests: concluded fiscal sales with their
// queue rows written as the sale store writes them, the number counter of the
// test company, and the ways the tests age leases and due times in the
// database instead of waiting.
#include <QString>
#include <memory>

#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/EsquemaTeste.h"

namespace Kestro::Teste {

// The company of the test certificate.
inline const QString CNPJFiscalTeste = QStringLiteral("11222333000181");
inline constexpr int AmbienteFiscalTeste = 2;
inline constexpr int SerieFiscalTeste = 1;
inline constexpr int TerminalFiscalTeste = 3;
inline constexpr int OperadorFiscalTeste = 7;

struct TVendaFiscalTeste {
    QString Venda;
    QString Pendencia;
};

struct TOpcoesVendaFiscal {
    int Revisao = 1;
    int Terminal = TerminalFiscalTeste;
    int Operador = OperadorFiscalTeste;
    bool Integracao = false; // a sale of the integration web service
    bool Cupom = false;      // with its legacy coupon row linked
};

// Runs the fixture's SQL over its own connection.
class TBancoFiscalTeste {
public:
    explicit TBancoFiscalTeste(BancoDados::TParametrosConexao parametros);

    const BancoDados::TParametrosConexao& Parametros() const { return FParametros; }
    // A new open connection (each store or worker takes its own).
    std::shared_ptr<BancoDados::TConexao> NovaConexao() const;
    // Closes the fixture's own connection (before another process opens an
    // embedded database); the next statement opens it again.
    void Fechar() { FConexao.reset(); }

    void Sql(const QString& sql, BancoDados::TListaParametros parametros = {});
    BancoDados::TValor Valor(const QString& sql, BancoDados::TListaParametros parametros = {});
    int Contar(const QString& tabela, const QString& filtro = {}, BancoDados::TListaParametros parametros = {});

    // A concluded fiscal sale and its new queue row, due at once.
    TVendaFiscalTeste VendaConcluida(const TOpcoesVendaFiscal& opcoes = {});
    // The counter of the test company (ambiente 2, serie 1) at `ultimo`.
    void SemearNumeracao(int ultimo);
    // The lease ran out / the next run is due, by the database clock.
    void ExpirarReserva(const QString& pendencia);
    void TornarDevida(const QString& pendencia);
    // Seconds from now until the row's next run (database clock).
    int SegundosAteProximaExecucao(const QString& pendencia);
    // The legacy coupon of the terminal and exact emission text under a
    // historic cancellation whose event was reserved (document, order and
    // event rows, written directly).
    void MarcarEventoHistorico(int terminal, const QString& emissaoExata);

private:
    BancoDados::TConexao& Conexao();

    BancoDados::TParametrosConexao FParametros;
    std::unique_ptr<BancoDados::TConexao> FConexao;
};

// What the store needs to create the sale's first document.
Kestro::PDV::Fiscal::TNovoDocumentoFiscal NovoDocumentoTeste(int revisao = 1, int tipoEmissao = 1);

// Records the certificate of a test PKCS #12 file (CertificadosTeste().Senha)
// as one this terminal has loaded, as the sale's certificate check does.
void RegistrarCertificadoTerminal(BancoDados::TConexao& conexao, const QString& pfx);

} // namespace Kestro::Teste
