#pragma once
// Drives the real modal windows of the cash screens in tests: a script of
// steps, each waiting for the window it acts on to be the active modal one
// (message windows of the message framework included; wait windows are left
// alone). A message window no step expects fails the test and is closed, and
// so is any window still open when a step waits too long, so a test never hangs.
#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <deque>
#include <functional>

#include "cash/OperacoesPDV.h"
#include "cash/OperacoesTurno.h"
#include "cash/telas/FechamentoCaixa.h"
#include "cash/tests/CaixaTeste.h"
#include "foundation/messages/Tipos.h"
#include "sale/ServicoVendas.h"
#include "testsupport/environment/ConexaoTeste.h"

class QComboBox;

namespace Kestro::PDV::Caixa::Teste {

class TRoteiroJanelas {
public:
    TRoteiroJanelas();
    // Fails the test for steps never reached.
    ~TRoteiroJanelas();

    // The next modal window of class T gets acao.
    template <class T>
    TRoteiroJanelas& Quando(std::function<void(T*)> acao) {
        FPassos.push_back({[](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                           [acao](QWidget* w) { acao(qobject_cast<T*>(w)); }, T::staticMetaObject.className()});
        return *this;
    }
    // The next message window: its "title|text" is kept in Mensagens and it
    // closes with the answer.
    TRoteiroJanelas& Mensagem(Mensagens::TModalResult Resposta = Mensagens::mrOk);
    // The supervisor screen: the user of that name, the password, confirm.
    TRoteiroJanelas& Supervisor(const QString& Nome, const QString& Senha);
    TRoteiroJanelas& RecusarSupervisor();

    bool Concluido() const { return FPassos.empty(); }
    QStringList Mensagens;

private:
    struct TPasso {
        std::function<bool(QWidget*)> Aceita;
        std::function<void(QWidget*)> Agir;
        const char* Nome;
    };
    void Verificar();

    std::deque<TPasso> FPassos;
    QTimer FTimer;
    QElapsedTimer FEspera;
    QWidget* FPendente = nullptr;
};

// Terminal 7 as the program wires it, on a test database: the connection
// module (its supervisor screen is the cash register's, its password check
// the module's own), the cash facade over the real persistence and a
// loopback receipt printer, the shift object, the closing authorisation.
// Users: 2 "ANA SUPERVISORA" (supervisor, password Abc123), 5 "BETO
// INATIVO" (inactive supervisor), 7 "JOAO OPERADOR" (operator, 1234).
// The day and a shift are open, by operator 7, on 20/03/2026.
class FixtureTelasCaixa : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // False: the terminal is registered only, without day or shift.
    virtual bool AbrirDiaNaPreparacao() const { return true; }

    void Sql(const QString& sql, BancoDados::TListaParametros parametros = {}) const;
    BancoDados::TValor Valor(const QString& sql, BancoDados::TListaParametros parametros = {}) const;
    // What the printer received since the last call.
    QByteArray Impresso();
    void AssinarOperador(int codigo);

    static constexpr int Terminal = 7;
    std::unique_ptr<Kestro::Teste::TConexaoTeste> FAmbiente;
    Infraestrutura::TDtmConexao* FModulo = nullptr;
    std::unique_ptr<BancoDados::TConexao> FLeitura;
    std::unique_ptr<TBancadaImpressora> Bancada;
    std::shared_ptr<Impressao::TKacPosPrinter> Impressora; // replaces the bench's when set
    QDateTime FAgora;
    std::unique_ptr<TTurno> Turno;
    TMovimentacoesCaixaPDV Caixa;
    TAutorizacaoFechamentoCaixa Autorizacao;
    QStringList Logs;
    // The sale service the facade reads sales from (set by the tests that sell).
    std::shared_ptr<Vendas::TServicoVendas> Servico;
};

// Selects the item of that text in a combo box.
void Escolher(QComboBox* caixa, const QString& texto);

} // namespace Kestro::PDV::Caixa::Teste
