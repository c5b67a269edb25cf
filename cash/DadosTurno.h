#pragma once
// Records of the legacy cash shift (TB_CAIXA_TURNO and its movements) as the
// shift report, the shift query screen and the shift closing read them, and
// the port that answers them.
#include <QDateTime>
#include <QList>
#include <QString>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::Caixa {

using Kestro::Currency;

// Codes in TB_CAIXA_TURNO_MOVIMENTO.TIPO: S, P, V, C, T, R.
enum class TTipoLancamento { TSangria = 0, TSuprimento, TVenda, TCancelamento, TTroco, TRecebimento };

[[nodiscard]] QString CodigoTipoLancamento(TTipoLancamento tipo);

struct TTurnoInfo {
    int Numero = 0;  // 0 when the shift does not exist
    QString Estacao;
    QDateTime DT_Abertura;
    QDateTime DT_Fechamento;  // null while open
    // User names of the opening supervisor and operator and of the closing ones.
    QString SuperVisor, Operador, SuperVisor_Fech, Operador_Fech;

    // The end of the shift's period: its closing time, or Agora while open.
    [[nodiscard]] QDateTime FimPeriodo(const QDateTime& Agora) const {
        return DT_Fechamento.isValid() ? DT_Fechamento : Agora;
    }
};

struct TMovimentoResumoTurno {
    QString Especie;  // payment form text in upper case
    Currency Valor;
};

struct TCartaoResumoTurno {
    QString Administradora;
    QString Tipo;
    QString Quantidade;  // number of transactions, as text
    Currency Valor;
};

// Every question about the legacy shifts of the terminal. Main thread; blocks
// on the database; database failures propagate.
class IConsultasTurno {
public:
    virtual ~IConsultasTurno() = default;
    // An empty record (Numero 0) when there is no such shift.
    virtual TTurnoInfo LerTurno(int TurnoID) = 0;
    // The terminal's open shift, 0 when none; Exception "Mais de um turno
    // aberto no terminal; revise os registros." for two.
    virtual int TurnoAberto() = 0;
    // TB_ECF_CONFIGURACAO.CONTROLAR_TURNO of the terminal is "S".
    virtual bool GetControlaTurno() = 0;
    virtual QList<TMovimentoResumoTurno> MovimentosResumo(int TurnoID, TTipoLancamento Tipo) = 0;
    virtual Currency TotalTipo(int TurnoID, TTipoLancamento Tipo) = 0;
    // Card transactions of the terminal in the shift's period, by type and network.
    virtual QList<TCartaoResumoTurno> CartoesResumo(const TTurnoInfo& Turno, const QString& Tipo) = 0;
    virtual Currency GetTotalCartoes(const TTurnoInfo& Turno, const QString& Tipo) = 0;
    virtual int GetTotalTicketCartoes(const TTurnoInfo& Turno, const QString& Tipo) = 0;
    virtual Currency GetTotalDescontosItens(const TTurnoInfo& Turno) = 0;
    virtual Currency GetTotalDescontosCupom(const TTurnoInfo& Turno) = 0;
};

} // namespace Kestro::PDV::Caixa
