#pragma once
// A CliSiTef TEF component of the tests (any area's): the real component and back end
// over the simulator library of a TAmbienteCliSiTef, with events that
// record what reached the operator and answer from the test's closures.
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <functional>

#include "payments/tef/CliSiTef.h"
#include "payments/tef/ComponenteTEF.h"
#include "testsupport/clisitef_simulator/AmbienteCliSiTef.h"

namespace Kestro::PDV::TEF::Teste {

using Kestro::Teste::TAmbienteCliSiTef;
using Kestro::Teste::TVarianteCliSiTef;

struct TMensagemTEF {
    QString Texto;
    TKacTEFAPITela Tela;
    int Milissegundos;
};

class TComponenteTEFTeste {
public:
    explicit TComponenteTEFTeste(TVarianteCliSiTef variante = TVarianteCliSiTef::Completa);

    TAmbienteCliSiTef Ambiente;
    TKacTEFAPI TEF;
    QString ArquivoLog; // the component's ArqLOG

    QStringList Log; // every line the component logged
    QList<TMensagemTEF> Mensagens;
    QList<QStringList> Menus;               // the options of each menu asked
    QList<TKacTEFAPIDefinicaoCampo> Campos; // each field asked
    int OperacoesFinalizadas = 0;
    int TransacoesFinalizadas = 0;

    // Answers: the menu's index (default 0), the field's text (default empty), a wait's cancel (default no).
    std::function<int(const QString& titulo, const QStringList& opcoes)> Menu;
    std::function<QString(const TKacTEFAPIDefinicaoCampo& campo, bool& cancelado)> Campo;
    std::function<bool(TKacTEFAPIOperacaoAPI operacao)> CancelarEspera;

    TKacTEFAPIClassCliSiTef& CliSiTef() { return static_cast<TKacTEFAPIClassCliSiTef&>(TEF.TEF()); }
    // Writes the scenario and initialises; what the initialisation showed is forgotten.
    void Inicializar(const QJsonObject& cenario = {});
    // The simulator's calls since Inicializar (of one function, when named).
    QList<QJsonObject> Chamadas(const QString& funcao = {}) const;
    // A credit card payment of `valor` under the identifier.
    bool PagarCredito(const QString& identificador, Kestro::Currency valor);
    // The log lines that contain `trecho`.
    QStringList LinhasLog(const QString& trecho) const;

private:
    qsizetype FLinhasInicializacao = 0;
};

// A scenario of one script for any function: these exchanges, then the final status.
QJsonObject CenarioUmRoteiro(const QJsonArray& trocas, int final = 0);
// What the automation sent back in each ContinuaFuncaoSiTefInterativo call since Inicializar: "buffer|navegacao".
QStringList RespostasEnviadas(const TComponenteTEFTeste& t);

// The simulator's script of one approved credit payment: fields 100, 105,
// 156, 134, 135, 161, 133, both receipts and the card group.
QJsonObject RoteiroPagamentoAprovado(int funcao = 3, const QString& nsuHost = QStringLiteral("000123"));

// The simulator's script of one approved reversal (function 210 credit, 211
// debit, 201 typed credit): it asks for the amount, the original date
// ("ddMMyyyy") and NSU as the library does, refuses another NSU, and hands
// back the reversal's host moment, network, NSU, authorization, the
// cancelled NSU, date and amount (cents) and both receipts, then field 133
// that registers it in the library.
QJsonObject RoteiroEstornoAprovado(int funcao, const QString& nsuOriginal, const QString& dataOriginal,
                                   const QString& nsuEstorno, const QString& centavos);

} // namespace Kestro::PDV::TEF::Teste
