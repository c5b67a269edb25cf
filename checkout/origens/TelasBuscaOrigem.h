#pragma once
// The DAV search (several DAVs of one customer) and the pre-sale search of
// the checkout's origin import. They read through the closures of their
// context and change nothing themselves but through it.
#include <QDate>
#include <QList>
#include <QStringList>
#include <functional>

#include "foundation/database/Resultado.h"
#include "foundation/forms/TelaBaseDialogo.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace Kestro::PDV::Apresentacao {

struct TContextoBuscaDAV {
    std::function<QList<BancoDados::TRegistro>(const QDate& inicio, const QDate& fim)> AbrirDAVsLiberados;
    std::function<QString(int dav)> EstadoImpressao;
    std::function<bool()> ValidarSupervisor;
    std::function<void(int dav, bool copia)> Imprimir;
};

class TFrmDAVBusca : public TFrmBasicoDialogo {
    Q_OBJECT
public:
    TFrmDAVBusca(QWidget* dono, TContextoBuscaDAV contexto);
    [[nodiscard]] const QStringList& Selecionados() const { return FSelecionados; }
    // The chosen IDs in selection order (EInvalidOpException/Exception with the dialog's texts).
    QStringList ColetarSelecionados() const;

    QLineEdit* edtDataInicial = nullptr;
    QLineEdit* edtDataFinal = nullptr;
    QPushButton* btnFiltrar = nullptr;
    QPushButton* btnImprimir = nullptr;
    QTableWidget* grdDAV = nullptr;

    void Filtrar();
    void ImprimirSelecionado();

protected:
    void btnConfirmarClick() override;

private:
    void MarcarFiltroPendente();
    void AtualizarBotoes();
    TContextoBuscaDAV FContexto;
    QList<BancoDados::TRegistro> FLinhas;
    QStringList FSelecionados;
    bool FFiltroPendente = true;
    bool FImprimindoDAV = false;
};

struct TContextoBuscaPreVenda {
    std::function<QList<BancoDados::TRegistro>()> AbrirPendentes;
    std::function<bool()> Autorizar;
    std::function<void(int preVenda)> Cancelar;
};

class TFrmPreVendaBusca : public TFrmBasicoDialogo {
    Q_OBJECT
public:
    TFrmPreVendaBusca(QWidget* dono, TContextoBuscaPreVenda contexto);
    int IdPreVenda = 0;

    QTableWidget* grdPreVenda = nullptr;
    QPushButton* btnCancelarPreVenda = nullptr;
    void CancelarPreVendaSelecionada();

protected:
    void btnConfirmarClick() override;

private:
    void Carregar();
    TContextoBuscaPreVenda FContexto;
    QList<BancoDados::TRegistro> FLinhas;
    bool FCancelandoPreVenda = false;
};

} // namespace Kestro::PDV::Apresentacao
