#pragma once
// The two base forms of the table registrations and the POS terminal and
// acquirer registrations built on them.
//
// TFrmBasicoManutencao: a list of records with the actions new, edit, delete,
// refresh and close (tool bar and the "Registros" menu). TFrmBasicoCadastro:
// the modal form that edits one record and saves or discards it; "Salvar" is
// enabled only while the record is new or changed; a duplicate (the
// database's unique violation) shows "Código já cadastrado!", any other
// failure "Ocorreu o seguinte erro ao salvar o registro" with its reason, and
// the form stays open. Closing with pending changes asks to save, then to
// discard. Main thread only.
#include <QString>
#include <functional>
#include <memory>

#include "composition/settings/CadastrosPOS.h"
#include "composition/settings/ContextoCentral.h"
#include "foundation/forms/TelaBase.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace Kestro::PDV::Composicao {

class TFrmBasicoCadastro : public Apresentacao::TFrmBasico {
    Q_OBJECT
public:
    TFrmBasicoCadastro(QWidget* dono, TInteracaoCentral interacao, bool novo);

    virtual QString TituloCadastro() const { return QStringLiteral("Cadastro"); }
    bool Novo() const { return FNovo; }
    // New, or a field changed since the form opened (the record's edit state).
    bool EmEdicao() const { return !FGravado && (FNovo || FAlterado); }
    // "Salvar": checks, stores, closes with OK; on failure shows it and stays.
    void Salvar();
    // "Voltar": discards and closes with cancel.
    void Voltar();

    QWidget* TabSheet1 = nullptr;
    QPushButton* btnRegistroSalvar = nullptr;
    QPushButton* btnRegistroCancelar = nullptr;

protected:
    // The form's own checks: shows the message and focuses the field; false stops the save.
    virtual bool Validar() { return true; }
    // Stores the record; raises the store's errors.
    virtual void Gravar() = 0;
    // Field editors call this on every change.
    void MarcarAlterado();
    bool FormCloseQuery() override;
    void showEvent(QShowEvent* e) override;

    TInteracaoCentral FInteracao;

private:
    void AtualizarBotoes();

    bool FNovo;
    bool FAlterado = false;
    bool FGravado = false;
    bool FPerguntando = false;
};

class TFrmBasicoManutencao : public Apresentacao::TFrmBasico {
    Q_OBJECT
public:
    TFrmBasicoManutencao(QWidget* dono, TInteracaoCentral interacao);

    // The actions; edit, delete and refresh are enabled only while the list has rows.
    void Novo();
    void Alterar();
    // EInvalidOpException "Não existem registros selecionados que se possa
    // apagar!" on an empty list; asks ("Não" default) before deleting.
    void Excluir();
    void AtualizarTela();
    int Quantidade() const;

    // How a registration form is shown (modal by default).
    std::function<int(TFrmBasicoCadastro&)> ExecutarFormCadastro;

    QTableWidget* gridRegistros = nullptr;
    QAction* actCadastroNovo = nullptr;
    QAction* actCadastroAlterar = nullptr;
    QAction* actCadastroExcluir = nullptr;
    QAction* actTelaAtualizar = nullptr;
    QAction* actTelaFechar = nullptr;

protected:
    // Refills the grid (one row per record, first column the key, hidden).
    virtual void Recarregar() = 0;
    // A registration form for the row (-1: a new record).
    virtual std::unique_ptr<TFrmBasicoCadastro> CriarFormCadastro(int linha) = 0;
    virtual void ExcluirLinha(int linha) = 0;
    virtual void AtualizarAcoes();
    void showEvent(QShowEvent* e) override;
    // Runs an action, showing its failure.
    void Executar(const std::function<void()>& acao);

    TInteracaoCentral FInteracao;

private:
    void AbrirCadastro(int linha);
    bool FJanelaDimensionada = false;
};

// ---- POS terminals (TB_POS) ----

class TFrmPOSManutencao final : public TFrmBasicoManutencao {
    Q_OBJECT
public:
    TFrmPOSManutencao(QWidget* dono, TFabricaConexaoCentral criarConexao, std::function<QString()> obterCNPJEmpresa,
                      TInteracaoCentral interacao);
    TCadastroPOS& Cadastro() { return FCadastro; }

protected:
    void Recarregar() override;
    std::unique_ptr<TFrmBasicoCadastro> CriarFormCadastro(int linha) override;
    void ExcluirLinha(int linha) override;

private:
    TCadastroPOS FCadastro;
    std::function<QString()> FObterCNPJEmpresa;
    std::vector<TTerminalPOS> FTerminais;
};

class TFrmPOSCadastro final : public TFrmBasicoCadastro {
    Q_OBJECT
public:
    TFrmPOSCadastro(QWidget* dono, TCadastroPOS& cadastro, TTerminalPOS terminal, bool novo,
                    TInteracaoCentral interacao);
    QString TituloCadastro() const override { return QStringLiteral("Cadastro de terminal POS"); }

    QLineEdit* edtDescricao = nullptr;
    QLineEdit* edtNumeroSerie = nullptr;

protected:
    void Gravar() override;

private:
    TCadastroPOS& FCadastro;
    TTerminalPOS FTerminal;
};

// ---- Acquirers of the POS terminals (TB_ADQUIRENTE) ----

class TFrmAdquirenteManutencao final : public TFrmBasicoManutencao {
    Q_OBJECT
public:
    TFrmAdquirenteManutencao(QWidget* dono, TFabricaConexaoCentral criarConexao, TInteracaoCentral interacao);
    TCadastroPOS& Cadastro() { return FCadastro; }

protected:
    void Recarregar() override;
    std::unique_ptr<TFrmBasicoCadastro> CriarFormCadastro(int linha) override;
    void ExcluirLinha(int linha) override;

private:
    TCadastroPOS FCadastro;
    std::vector<TAdquirentePOS> FAdquirentes;
};

class TFrmAdquirenteCadastro final : public TFrmBasicoCadastro {
    Q_OBJECT
public:
    TFrmAdquirenteCadastro(QWidget* dono, TCadastroPOS& cadastro, TAdquirentePOS adquirente, bool novo,
                           TInteracaoCentral interacao);
    QString TituloCadastro() const override { return QStringLiteral("Cadastro de adquirente"); }

    QLineEdit* edtCNPJ = nullptr;
    QLineEdit* edtDescricao = nullptr;
    QComboBox* cbxPOS = nullptr;
    QLineEdit* edtMerchantId = nullptr;

protected:
    bool Validar() override;
    void Gravar() override;

private:
    TAdquirentePOS Atual() const;

    TCadastroPOS& FCadastro;
    TAdquirentePOS FAdquirente;
};

} // namespace Kestro::PDV::Composicao
