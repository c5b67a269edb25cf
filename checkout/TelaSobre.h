#pragma once
// The about screen (TFrmSobrePDV), the start-up splash (TFrmSplash) and the
// brand band both paint. Main thread.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace Kestro::PDV::Apresentacao {

// Four bands and a red accent filled from the right edge of the area.
void DesenharFaixaMarca(QPainter& p, int largura, int altura, int limiteEsquerdo);

struct TDadosSobrePDV {
    QString RazaoSocial, NomeFantasia, CNPJ, VersaoPDV, VersaoBanco, Caixa, Computador;
};

class TFrmSobrePDV : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSobrePDV(QWidget* dono = nullptr);
    // Each value to its field; a blank one shows "Indisponível".
    void ExibirDados(const TDadosSobrePDV& dados);
    [[nodiscard]] QString Valor(const QString& campo) const;
    // Stacked when the usable width is below 680 s, side by side otherwise.
    [[nodiscard]] bool PaineisEmpilhados() const { return FEmpilhados; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Organizar();
    int S(int v) const;

    QWidget* FCabecalho;
    QLabel* FTitulo;
    QWidget* FRodape;
    QLabel* FDireitos;
    QPushButton* FFechar;
    QWidget* FConteudo;
    QWidget* FEstabelecimento;
    QWidget* FInstalacao;
    bool FEmpilhados = false;
};

enum class TEtapaInicializacao { eiBanco, eiConfiguracao, eiCaixa, eiFiscal, eiInterface, eiPronto };

class TFrmSplash : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSplash(QWidget* dono = nullptr);
    // The progress never goes back.
    void ExibirEtapa(TEtapaInicializacao etapa);
    [[nodiscard]] TEtapaInicializacao Etapa() const { return FEtapa; }
    // The step's text, shown at once (pending events are processed).
    void SetStatus(const QString& status);
    [[nodiscard]] const QString& Status() const { return FStatus; }
    [[nodiscard]] bool Compacto() const { return FCompacto; }

protected:
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void Organizar(const QRect& areaTrabalho, int ppi);
    int S(int v) const;

    QLabel* FMarca;
    QLabel* FNomeAplicacao;
    QLabel* FStatusRotulo;
    QLabel* FDireitos;
    QLabel* FVersao;
    QString FStatus;
    TEtapaInicializacao FEtapa = TEtapaInicializacao::eiBanco;
    int FPPI = 96;
    bool FCompacto = false;

public:
    // Lays the splash out for a work area (the show uses the monitor under the mouse).
    void OrganizarPara(const QRect& areaTrabalho, int ppi) { Organizar(areaTrabalho, ppi); }
};

// The short legal line of the about and splash screens.
[[nodiscard]] QString LinhaDireitosPDV();

} // namespace Kestro::PDV::Apresentacao
