#pragma once
// TFrmTurnoPreview: the shift summary on screen ("Resumo do turno") with
// "Imprimir" (the report in 46 columns; a closed shift's print is recorded on
// its closing, failure included); TFrmTurnoConsulta: the shifts opened in a
// period, from which one is shown or printed. Main thread.
#include <QDate>
#include <functional>

#include "cash/telas/FechamentoCaixa.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/Conexao.h"
#include "foundation/forms/TelaBaseDialogo.h"

class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace Kestro::PDV::Caixa {

class TFrmTurnoPreview : public Apresentacao::TFrmBasicoDialogo {
    Q_OBJECT
public:
    // Turno 0 is the open shift.
    TFrmTurnoPreview(QWidget* Dono, const TContextoResumoTurno& Contexto, int Turno);

    // Loads the summary: Kestro::Exception "Não existe Turno de Caixa em
    // aberto!" for shift 0 without an open one.
    void CarregarResumo();
    // The report lines as one text (lines ended by CR LF).
    [[nodiscard]] QString TextoRelatorio() const;
    int TurnoID() const { return FTurnoID; }

    // Modal, after loading (a loading failure propagates before anything shows).
    static void ExibirTurno(const TContextoResumoTurno& Contexto, int Turno, QWidget* Dono = nullptr);
    // Loads and prints without showing; a print failure propagates after being recorded.
    static void ImprimirTurno(const TContextoResumoTurno& Contexto, int Turno);

    QLabel* FResumo = nullptr;
    QListWidget* ListBox1 = nullptr;

protected:
    // "Imprimir": the form stays open.
    void btnConfirmarClick() override;

private:
    void Imprimir();

    TContextoResumoTurno FContexto;
    int FTurnoID = 0;
    TTurnoInfo FTurno;
};

class TFrmTurnoConsulta : public Apresentacao::TFrmBasicoDialogo {
    Q_OBJECT
public:
    using TAcaoTurno = std::function<void(int Turno)>;

    // The shifts of every terminal opened in the current week (Monday to the
    // end of Sunday of Hoje), read on the connection.
    TFrmTurnoConsulta(QWidget* Dono, BancoDados::TConexao& Conexao, TAcaoTurno ExibirTurno, TAcaoTurno ImprimirTurno,
                      const QDate& Hoje = Kestro::Relogio::Hoje());
    static void ExibirConsultarTurnos(BancoDados::TConexao& Conexao, TAcaoTurno ExibirTurno, TAcaoTurno ImprimirTurno,
                                      QWidget* Dono = nullptr);

    // Reads the period again.
    void Processar();

    QDateEdit* edtDataInicial = nullptr;
    QDateEdit* edtDataFinal = nullptr;
    QPushButton* btnProcessar = nullptr;
    QPushButton* btnImprimir = nullptr;
    QTableWidget* dbGridTurnos = nullptr;

protected:
    void btnConfirmarClick() override;
    bool FormKeyDown(QKeyEvent* e) override;

private:
    void Executar(const TAcaoTurno& Acao);

    BancoDados::TConexao& FConexao;
    TAcaoTurno FExibirTurno, FImprimirTurno;
};

} // namespace Kestro::PDV::Caixa
