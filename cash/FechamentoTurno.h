#pragma once
// The closing of a cash shift: request and result, the guard against a sale
// still open, the count report "CONFERENCIA DO CAIXA POR OPERADOR" (which the
// day report and the shift summary also print) and the print-and-record
// sequence of a shift report. The store is TArmazenamentoFechamentoTurnoFireDAC.
#include <QDateTime>
#include <QString>
#include <functional>

#include "cash/ConferenciaCaixa.h"
#include "sale/Estados.h"

namespace Kestro::PDV::Caixa {

// Origins of a closing row.
inline constexpr char16_t OrigemManual[] = u"MANUAL";
inline constexpr char16_t OrigemAutomatico[] = u"AUTOMATICO";
inline constexpr char16_t OrigemLegado[] = u"LEGADO";

struct TPedidoFechamentoTurno {
    int Terminal = 0;
    int Turno = 0; // legacy shift number
    int Operador = 0;
    int Supervisor = 0;
    bool Automatico = false;
    TConferenciaTurno Conferencia; // empty: no count

    // A manual closing whose count names a shift takes the count's operator
    // and supervisor; a manual one without operator takes the supervisor.
    [[nodiscard]] static TPedidoFechamentoTurno Criar(int Terminal, int Turno, int Operador, int Supervisor,
                                                      bool Automatico, const TConferenciaTurno& Conferencia);
    [[nodiscard]] bool TemConferencia() const { return !Automatico && Conferencia.Turno != 0; }
    // EArgumentException "Dados do fechamento invalidos".
    void Validar() const;
    // With a count: its Validar, EArgumentException "Conferencia diverge do
    // turno a fechar" for another shift, terminal or operator, and
    // EInvalidOpException "Diferenca de caixa exige autorizacao do
    // supervisor" for a difference without a supervisor above 0.
    void ValidarConferencia() const;
};

struct TFechamentoTurno {
    int Terminal = 0;
    int Turno = 0;
    int Operador = 0;
    int Supervisor = 0;
    QDateTime FechadaEm;
    QString Origem;          // MANUAL, AUTOMATICO or LEGADO
    QString Impressao;       // empty until a print was tried; IMPRESSA or FALHOU
    QString ErroImpressao;   // last print failure, at most 500 characters
    bool Recuperado = false; // the closing existed (or the legacy code made it)

    // EInvalidOpException "Fechamento diverge do turno legado" unless the
    // terminal matches and the legacy closing time is within a millisecond.
    void ConfirmarRecuperacao(int TerminalEsperado, const QDateTime& FechadaEmLegado);
};

// Nothing for vaNenhuma; EInvalidOpException "Conclua ou cancele a venda
// antes de fechar o turno" / "... o dia" for an open sale, "Existe cupom
// comercial aberto no terminal" / "Existe cupom comercial aberto" for an
// open legacy coupon (shift / day wording).
void ExigirSemVendaAberta(Vendas::TOrigemVendaAberta Origem, bool Turno);

// The count report, lines ended by CR LF: label lines below 42 columns (0 or
// less: "label: value"), a table from 42 columns on. Free texts (form names,
// the reason) print without "<", ">" and line breaks, so they never act as
// printer tags.
[[nodiscard]] QString MontarRelatorioConferencia(const TConferenciaTurno& Conferencia, int Colunas);

// With Registrar: Recuperar, then Imprimir, then RegistrarResultado(true, "");
// a print failure is recorded as RegistrarResultado(false, message) and
// raised again. Without Registrar only Imprimir runs.
void ImprimirRegistrandoResultado(bool Registrar, const std::function<void()>& Recuperar,
                                  const std::function<void()>& Imprimir,
                                  const std::function<void(bool Sucesso, const QString& Erro)>& RegistrarResultado);

} // namespace Kestro::PDV::Caixa
