#pragma once
// Fixtures of the cash register's tests: a fresh schema database per test
// with terminal 3 registered (day and, by default, shift open through the
// real stores), a clock the test moves, readers for the assertions, and a
// receipt printer on a loopback TCP printer that records every byte.
#include <gtest/gtest.h>

#include <QDateTime>
#include <memory>
#include <string>

#include "cash/CaixaFireDAC.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"
#include "printing/PosPrinter.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/printing/PerifericoTeste.h"
#include "testsupport/cash/TerminalCaixaTeste.h"


namespace Kestro::PDV::Caixa::Teste {

// Money from its invariant text ("1234.5").
inline Currency C(const char* valor) { return Currency::Parse(QString::fromLatin1(valor)); }

// The message of the exception of class E that the action raises; a
// failure of the test when it raises nothing or something else.
template <typename E, typename Acao>
std::string Recusa(Acao&& acao) {
    try {
        acao();
    } catch (const E& e) {
        return e.Mensagem().toStdString();
    } catch (const std::exception& e) {
        return std::string("outra excecao: ") + e.what();
    }
    return "nenhuma excecao";
}

class FixtureCaixa : public ::testing::Test {
protected:
    void SetUp() override;
    // The terminal the test starts with; the default controls shifts and has one open.
    virtual TOpcoesTerminalCaixa Opcoes() const { return {}; }

    std::shared_ptr<BancoDados::TConexao> NovaConexao() const;
    // A store on a new connection with the fixture's clock.
    std::shared_ptr<TArmazenamentoCaixaFireDAC> NovoArmazenamento() const;
    TRelogioCaixa Relogio() { return [this] { return FAgora; }; }

    void Sql(const QString& sql, BancoDados::TListaParametros parametros = {}) const;
    BancoDados::TValor Valor(const QString& sql, BancoDados::TListaParametros parametros = {}) const;
    int Contar(const QString& tabela, const QString& filtro = {}, BancoDados::TListaParametros parametros = {}) const;

    // A sangria/suprimento request of the fixture's terminal, operator and shift.
    TPedidoOperacaoCaixa Pedido(TTipoOperacaoCaixa tipo, const QString& id, const QString& chave) const;

    Kestro::Teste::TBancoTeste FBanco;
    std::unique_ptr<BancoDados::TConexao> FLeitura;
    TTerminalCaixaTeste FTerminal;
    QDateTime FAgora;
};

// Compares a report (CR LF kept as LF, UTF-8) with cash/tests/golden/<nome>;
// KESTRO_ATUALIZAR_GOLDEN=1 rewrites the file instead.
void CompararGolden(const char* nome, const QString& texto);

// A receipt printer of the Epson command set on a loopback TCP printer that
// answers its status as a ready printer does.
struct TBancadaImpressora {
    TBancadaImpressora();
    // What reached the printer so far (after a mark sent behind it arrived),
    // the status queries after each job left out.
    QByteArray Recebido();

    Impressao::Teste::TImpressoraTcpTeste Periferico;
    std::shared_ptr<Impressao::TKacPosPrinter> Impressora;
};

// An Epson printer on a port nobody listens on: every print fails.
std::shared_ptr<Impressao::TKacPosPrinter> ImpressoraDesligada();

// Printer initialisation of the Epson set (line spacing and code page), sent
// before each transmission.
QByteArray InicioEpson();
// The bytes of one copy as the cash printer sends it: the text with its line
// feed (CR LF become LF), then the full cut.
QByteArray ViaEpson(const QByteArray& texto);

} // namespace Kestro::PDV::Caixa::Teste
