#pragma once
// An in-memory sale store that keeps the storage port's contract: the
// snapshot JSON is the stored content, one journal row per key, replay of a
// repeated key and signature, conflict on reuse, revision +1 per command and
// nothing kept of a refused command. It can also lose the answer of a write
// that did commit, as a dropped connection would.
#include <QMap>

#include "sale/ArmazenamentoVenda.h"

namespace Kestro::PDV::Vendas::Teste {

// The error a lost answer raises: the outcome is unknown to the caller.
KESTRO_DECLARAR_EXCECAO(EConexaoPerdida, Exception);

class TArmazenamentoVendaMemoria final : public IArmazenamentoVenda {
public:
    TDadosVenda Criar(const TDadosVenda& dados) override;
    TDadosVenda CriarIntegrada(const TDadosVenda& dados, const QString& assinatura) override;
    TDadosVenda ReabrirAntesEnvio(const TPedidoReaberturaVenda& pedido) override;
    TDadosVenda Carregar(const QString& id) override;
    QList<TDadosVenda> EmAndamento(int terminal) override;
    TDadosVenda Alterar(const QString& id, const QString& chaveComando, const QString& assinatura,
                        const TAlteracaoVenda& acao) override;

    // The next `n` writes commit and then raise EConexaoPerdida.
    void PerderRespostas(int n) { FRespostasPerdidas = n; }
    [[nodiscard]] int Gravacoes() const { return FGravacoes; }
    [[nodiscard]] int Comandos() const { return int(FComandos.size()); }
    // The stored snapshot text, as a hand edit would find it.
    [[nodiscard]] QString Snapshot(const QString& id) const { return FVendas.value(id).Snapshot; }
    void EditarSnapshot(const QString& id, const QString& snapshot) { FVendas[id].Snapshot = snapshot; }

private:
    struct TLinha {
        QString Snapshot;
        int Revisao = 0;
        QString Estado;
        int Terminal = 0;
        int Operador = 0;
        QString ChaveAbertura;
    };
    struct TComando {
        QString Venda;
        QString Assinatura;
        int Revisao = 0;
    };

    TDadosVenda CarregarConferida(const QString& id) const;
    TDadosVenda CriarComAssinatura(const TDadosVenda& dados, const QString& assinatura, bool integrada);
    TDadosVenda AplicarComando(const QString& id, const QString& chave, const TPedidoReaberturaVenda& pedido,
                               const QString& assinatura, const TAlteracaoVenda& acao);
    void Confirmar();

    QMap<QString, TLinha> FVendas;
    QMap<QString, TComando> FComandos;
    int FRespostasPerdidas = 0;
    int FGravacoes = 0;
};

} // namespace Kestro::PDV::Vendas::Teste
