#pragma once
// TFrmConfigPdv: the settings centre of one terminal ("Central de
// configuracoes"). On one modal window, in nine sections, it edits the
// company row, the terminal's configuration row, every catalogue key of the
// terminal, the terminal number of the configuration file, the restaurant and
// delivery parameters with the products exempt from the service charge, and
// the initial NFC-e numbering of a migrated terminal; it opens the POS and
// acquirer registrations.
//
// Saving ("Salvar alterações") checks every value, asks a supervisor, and
// stores everything in one transaction of the configuration store, or
// nothing; the configuration file receives a new terminal number only after
// the commit. The window then closes with OK, or with retry when the operating
// mode or the terminal number changed (the program must be reopened), and with
// cancel on "Cancelar". Secrets are shown masked and stored encrypted.
//
// Needs a configuration object connected to the database (its store is the
// one the window saves through). Main thread only.
#include <QHash>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "composition/settings/ContextoCentral.h"
#include "composition/settings/NumeracaoMigracao.h"
#include "composition/settings/ParametrosPedidos.h"
#include "composition/settings/RegistroCentral.h"
#include "foundation/config/CatalogoConfiguracao.h"
#include "foundation/config/SegredosBanco.h"
#include "foundation/forms/TelaBaseBranca.h"

class QCheckBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableWidget;
class QVBoxLayout;

namespace Kestro::PDV::Configuracao {
class TPersistenciaConfiguracao;
}

namespace Kestro::PDV::Composicao {

class TFrmConfigPdv : public Apresentacao::TFrmBasicoBranco {
    Q_OBJECT
public:
    static constexpr int QuantidadeSecoes = 9;

    // EInvalidOpException when the configuration is missing or not connected
    // to the database; the database's errors while reading the rows.
    TFrmConfigPdv(QWidget* dono, TContextoCentralConfiguracao contexto);
    ~TFrmConfigPdv() override;

    // Backup-only ("Copias de seguranca") and orders-only ("Pedidos, mesas e
    // delivery") windows; called before showing, for the window's life.
    void RestringirAoBackup();
    void RestringirAosPedidos();

    void MostrarSecao(int secao);
    int SecaoAtual() const;
    // The search of the text box: reveals the first setting that matches.
    void Buscar(const QString& texto);
    // "Salvar alterações" and "Cancelar".
    void CentralSalvarClick();
    void CentralCancelarClick();

    bool Alterada() const { return FAlterada; }
    // How the registration windows are shown (modal by default).
    std::function<void(QDialog&)> ExecutarJanela;

    // Names the tests and the search use.
    QListWidget* lstSecoes = nullptr;
    QLineEdit* edtBuscaConfiguracao = nullptr;
    QCheckBox* chkOpcoesAvancadas = nullptr;
    QLabel* lblTituloSecao = nullptr;
    QLabel* lblEstado = nullptr;
    QLabel* lblTerminal = nullptr;

protected:
    void btnConfirmarClick() override;
    void btnCancelarClick() override;
    void showEvent(QShowEvent* e) override;

private:
    struct TGrupo {
        QGroupBox* Caixa = nullptr;
        int Secao = 0;
        bool Avancado = false;
    };
    struct TLigacaoColuna {
        TRegistroCentral* Registro = nullptr;
        QString Coluna;
        QWidget* Controle = nullptr;
    };
    struct TPagina {
        QScrollArea* Rolagem = nullptr;
        QVBoxLayout* Layout = nullptr;
    };

    // ---- building (CentralPaginas.cpp) ----
    void CriarJanela();
    void CriarSecoes();
    QGroupBox* Grupo(int secao, const QString& titulo, bool avancado = false);
    QWidget* Catalogo(QGroupBox* grupo, const char* secao, const char* chave, const QString& rotulo,
                      const QString& sufixo = {});
    QWidget* Coluna(QGroupBox* grupo, TRegistroCentral& registro, const QString& coluna, const QString& rotulo,
                    QWidget* controle);
    void Linha(QGroupBox* grupo, const QString& rotulo, QWidget* controle);
    QLabel* Nota(QGroupBox* grupo, const QString& texto, const char* nome);
    QPushButton* Botao(QGroupBox* grupo, const QString& texto, const char* nome, const std::function<void()>& acao);

    // ---- loading, search, rules (CentralCarga.cpp) ----
    void CarregarRegistros();
    void CarregarValoresCentral();
    void CarregarColunas();
    void CarregarNumeracaoMigracao();
    void CarregarParametrosPedidos();
    void PreencherExcecoes();
    QWidget* ControleDe(const Configuracao::TDefinicaoConfigPDV& definicao) const;
    static void ColocarValor(QWidget* controle, QChar tipo, const QString& valor);
    static QString ValorControleCentral(QWidget* controle, QChar tipo);
    static QString ValorColuna(QWidget* controle);
    static void ColocarValorColuna(QWidget* controle, const QString& valor);
    void CentralAlterada(QWidget* origem);
    void AtualizarEstadoControles();
    void AtualizarSerie();
    void AtualizarAvancadas();
    void Revelar(QWidget* controle);
    void ConsultarCertificado();
    void SelecionarCertificado();
    int SecaoDe(QWidget* controle) const;
    QWidget* Campo(const QString& nome) const;
    QString Texto(const QString& nome) const;
    bool Marcado(const QString& nome) const;
    void Rastrear(const QString& texto) const;

    // ---- saving (CentralGravacao.cpp) ----
    bool ValidarAntesDeConfirmar();
    void SalvarDadosCentral(bool& gravada);
    void GravarValoresCentral();
    void ValidarConexoesCentral();
    void ValidarEnderecoEmpresaCentral();
    void ValidarArquivosCentral();
    void ValidarCalendarioFiscal();
    void AplicarNaTransacao(BancoDados::TTransacao& transacao);
    void RecarregarAposGravar();
    void AvisarGravacaoNaoAplicada(const QString& detalhe);
    [[noreturn]] void RecusarCampo(int secao, QWidget* campo, const QString& mensagem);
    bool VendaAbertaNoTerminal();
    TParametrosPedidosTexto ParametrosDigitados() const;
    bool PedidosAlterados() const;
    void AbrirAdquirentes();
    void AbrirTerminaisPOS();
    void AdicionarExcecao();
    void RemoverExcecao();
    void BuscarProdutoServico();
    void EscolherLogomarca();
    void EscolherPastaBackup();
    void AlterarConexaoLocal();
    void FazerCargaInicial();

    TContextoCentralConfiguracao FContexto;
    Configuracao::TConfigFile& FConfig;
    std::shared_ptr<Configuracao::TPersistenciaConfiguracao> FPersistencia;
    Configuracao::TSegredosBanco FSegredos;
    std::vector<Configuracao::TDefinicaoConfigPDV> FCatalogo;
    int FTerminalConfigurado = 0;
    TRegistroCentral FEmpresa;
    TRegistroCentral FTerminal;
    TParametrosPedidosTexto FParametrosCarregados;
    TExcecoesServico FExcecoes;
    TNumeracaoCarregada FNumeracao;
    bool FNumeracaoCarregada = false;

    bool FCarregando = true;
    bool FAlterada = false;
    bool FCarregado = false;
    bool FMostrada = false;
    bool FCalendarioAlterado = false;
    bool FSomenteBackup = false;
    bool FSomentePedidos = false;
    QString FModoInicial;
    QString FLogomarcaOriginal;
    QHash<QString, QString> FValoresOriginais;

    QStackedWidget* FPaginas = nullptr;
    std::vector<TPagina> FSecoes;
    std::vector<TGrupo> FGrupos;
    std::vector<TLigacaoColuna> FLigacoes;
    QHash<QString, QWidget*> FControlesCatalogo; // by "SECAO|CHAVE"
    QTableWidget* FGradeExcecoes = nullptr;
};

} // namespace Kestro::PDV::Composicao
