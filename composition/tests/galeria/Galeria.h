#pragma once
// The gallery of the program's windows: every class built on the base forms,
// opened with a test database's data over the checkout window shown
// maximised on the screen being tried, so that it can be checked and
// pictured. Each area's windows are listed in a file of their own, grouped by
// the road an operator takes to open them.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

#include "checkout/TelaPrincipal.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Resultado.h"
#include "testsupport/checkout/TelaPrincipalTeste.h"

class QScreen;

namespace Kestro::PDV::Galeria {

// What the windows are opened over: the checkout's test terminal and its
// window, on one screen.
class TAmbienteGaleria {
public:
    // What lives across the screens (the data made once) is kept in `recursos`.
    TAmbienteGaleria(Apresentacao::Teste::TTelaPrincipalTeste& checkout,
                     std::map<QString, std::shared_ptr<void>>& recursos, QScreen* tela);
    ~TAmbienteGaleria();
    TAmbienteGaleria(const TAmbienteGaleria&) = delete;
    TAmbienteGaleria& operator=(const TAmbienteGaleria&) = delete;

    Apresentacao::Teste::TTelaPrincipalTeste& Checkout;
    // The window every other one is owned by, as in the program.
    Apresentacao::TFrmKestroVevUVU* Tela() const { return FTela.get(); }
    QWidget* Dono() const { return FTela.get(); }
    // The screens' shared connection of the test terminal.
    BancoDados::TConexao& Conexao() const;
    // The rows of a query on that database (rows made up with "from RDB$DATABASE").
    QList<BancoDados::TRegistro> Registros(const QString& sql) const;
    void Sql(const QString& sql) const { Checkout.Sql(sql); }
    // The sale in progress at the checkout (three items of the register).
    QString Venda() const;
    // What `criar` makes the first time it is asked for under `nome`.
    template <class T>
    T& Recurso(const QString& nome, const std::function<std::shared_ptr<T>()>& criar) {
        std::shared_ptr<void>& r = FRecursos[nome];
        if (!r) r = criar();
        return *static_cast<T*>(r.get());
    }

private:
    std::map<QString, std::shared_ptr<void>>& FRecursos;
    std::unique_ptr<Apresentacao::TFrmKestroVevUVU> FTela;
};

// Called with the window once it is shown as the operator would see it; a
// window of several pages is handed over at each, the pictured one with an
// empty `pagina`.
using TExibida = std::function<void(QWidget* janela, const QString& pagina)>;

struct TJanelaGaleria {
    QString Classe;  // as in the code, without its namespace
    QString Estrada; // the road's heading in the gallery
    QString Caminho; // the keys or menu entries that open it
    std::function<void(TAmbienteGaleria&, const TExibida&)> Abrir;
};

// Processes events until nothing is pending and `ms` have gone by.
void Assentar(int ms = 30);

// A window the gallery builds itself over the checkout window, shows,
// hands over and destroys.
template <class T>
TJanelaGaleria Janela(QString estrada, QString caminho, std::function<std::unique_ptr<T>(TAmbienteGaleria&)> criar,
                      std::function<void(T&)> preparar = {}) {
    QString classe = QString::fromLatin1(T::staticMetaObject.className()).section(QStringLiteral("::"), -1);
    auto abrir = [criar = std::move(criar), preparar = std::move(preparar)](TAmbienteGaleria& a,
                                                                           const TExibida& exibida) {
        std::unique_ptr<T> janela = criar(a);
        janela->show();
        Assentar();
        if (preparar) {
            preparar(*janela);
            Assentar();
        }
        exibida(janela.get(), QString());
        janela->hide();
    };
    return {classe, std::move(estrada), std::move(caminho), std::move(abrir)};
}

// The windows of each area, in the order the gallery shows them.
QList<TJanelaGaleria> JanelasInicio();
QList<TJanelaGaleria> JanelasVenda();
QList<TJanelaGaleria> JanelasPagamento();
QList<TJanelaGaleria> JanelasCaixa();
QList<TJanelaGaleria> JanelasCancelamento();
QList<TJanelaGaleria> JanelasFiscais();
QList<TJanelaGaleria> JanelasFerramentas();

} // namespace Kestro::PDV::Galeria
