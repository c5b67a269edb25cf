#pragma once
// Drives the real windows of the entry screens in tests: answers the message
// framework's dialogs as they open (recording their texts), acts on a modal
// screen from a timer, and a sale store whose answers can be lost after the
// command was committed (a connection dropped on the way back).
#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>

#include "foundation/messages/Tipos.h"
#include "sale/ArmazenamentoVenda.h"
#include "testsupport/janelas/JanelasTeste.h"

namespace Kestro::PDV::Teste {

// While alive, closes every message dialog that shows, with the next queued
// answer (mrOk when none is queued), and keeps "title|text" of each.
class TRespostasMensagens {
public:
    TRespostasMensagens();
    ~TRespostasMensagens();
    void Responder(Mensagens::TModalResult resposta) { FRespostas.push_back(resposta); }
    // Texts of the dialogs answered so far: the description, and the
    // guidance the window shows after a blank line (carriage returns dropped).
    [[nodiscard]] const QStringList& Textos() const { return FTextos; }
    [[nodiscard]] QString Ultimo() const { return FTextos.isEmpty() ? QString() : FTextos.last(); }
    void Limpar() { FTextos.clear(); }

private:
    QTimer FTimer;
    std::deque<Mensagens::TModalResult> FRespostas;
    QStringList FTextos;
};

// Points the program's rolling log to a temporary folder for this test
// executable and reads what was written since this object was made.
class TLogTeste {
public:
    TLogTeste();
    [[nodiscard]] QString Novo() const;

private:
    qsizetype FInicio = 0;
};

// A PNG of the given size and colour, as a picture table would hold it.
[[nodiscard]] QByteArray ImagemPNG(int largura, int altura, Qt::GlobalColor cor);

using Kestro::Mensagens::Teste::AoAbrir;

// The real store, losing the answer of the next `n` changes after they were
// committed: the caller sees a connection failure with the outcome unknown.
class TArmazenamentoRespostaPerdida final : public Vendas::IArmazenamentoVenda {
public:
    explicit TArmazenamentoRespostaPerdida(std::shared_ptr<Vendas::IArmazenamentoVenda> real)
        : FReal(std::move(real)) {}
    void PerderRespostas(int n) { FPerder = n; }
    [[nodiscard]] int Alteracoes() const { return FAlteracoes; }

    Vendas::TDadosVenda Criar(const Vendas::TDadosVenda& d) override { return FReal->Criar(d); }
    Vendas::TDadosVenda CriarIntegrada(const Vendas::TDadosVenda& d, const QString& a) override {
        return FReal->CriarIntegrada(d, a);
    }
    Vendas::TDadosVenda ReabrirAntesEnvio(const Vendas::TPedidoReaberturaVenda& p) override {
        return FReal->ReabrirAntesEnvio(p);
    }
    Vendas::TDadosVenda Carregar(const QString& id) override { return FReal->Carregar(id); }
    QList<Vendas::TDadosVenda> EmAndamento(int terminal) override { return FReal->EmAndamento(terminal); }
    Vendas::TDadosVenda Alterar(const QString& id, const QString& chave, const QString& assinatura,
                                const Vendas::TAlteracaoVenda& acao) override;

private:
    std::shared_ptr<Vendas::IArmazenamentoVenda> FReal;
    int FPerder = 0;
    int FAlteracoes = 0;
};

} // namespace Kestro::PDV::Teste
