#pragma once
// Value records of a sale. Plain values: copying one copies everything
// (QList is copy-on-write), nothing is shared between two sales.
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>

#include "foundation/core/Currency.h"
#include "foundation/core/Excecao.h"
#include "sale/Estados.h"

namespace Kestro::PDV::Vendas {

using Kestro::Currency;

// A rule of the sale is violated.
KESTRO_DECLARAR_EXCECAO(EVenda, Exception);
// A payment attempt cannot start (another attempt is open).
KESTRO_DECLARAR_EXCECAO(EProcessamentoPagamento, EVenda);
// The stored sale changed meanwhile, a command key was reused with another
// content, or other open work forbids the change.
KESTRO_DECLARAR_EXCECAO(EConflitoVenda, Exception);

// Ordinals are part of the stored forms and the command signatures.
// Only cash may exceed the balance and give change; only SiTef is refunded
// through the TEF provider.
enum class TMeioPagamentoVenda {
    mpDinheiro = 0,
    mpPixManual = 1,
    mpSiTef = 2,
    mpPOS = 3,
    mpOutros = 4,
    mpCheque = 5,
    mpAlimentacao = 6,
    mpCrediario = 7,
    mpCreditoManual = 8,
    mpDebitoManual = 9,
};

enum class TFinalidadeVenda { fvNFCe = 0, fvNaoFiscal = 1 };

struct TGradeItemVenda {
    int64_t IDGrade = 0;
    Currency Quantidade;
    bool operator==(const TGradeItemVenda&) const = default;
};

struct TItemVenda {
    QString ID;
    int32_t IDProduto = 0;
    QString Codigo;
    QString Descricao;
    QString Unidade;
    Currency Quantidade;
    Currency Unitario;
    Currency Desconto;
    Currency Acrescimo;
    Currency DescontoRateado;   // share of the global discount; the sale computes it
    Currency AcrescimoRateado;  // share of the global surcharge; the sale computes it
    bool Cancelado = false;
    QString DadosFiscais;
    QString AliquotaTipo;
    QString Arredondamento;
    QString Producao;
    QString Observacao;
    int32_t AliquotaIndice = 0;
    Currency AliquotaValor;
    QList<TGradeItemVenda> Grade;

    // Positive grid IDs and quantities, no repeated grid, sum equal to Quantidade.
    void ValidarGrade() const;
    // "12:1.5;14:2;" after ValidarGrade; empty without a grid.
    [[nodiscard]] QString IdentidadeGrade() const;
    [[nodiscard]] Currency Bruto() const;
    [[nodiscard]] Currency DescontoTotal() const;
    [[nodiscard]] Currency AcrescimoTotal() const;
    [[nodiscard]] Currency Total() const;

    // Member by member; texts a copy of the sale shares are not compared
    // character by character.
    bool operator==(const TItemVenda&) const;
};

// Payment intermediary (marketplace or facilitator) as the NFC-e needs it.
struct TIdentidadeIntermediadorPagamento {
    QString Codigo;                        // 1..10
    QString Nome;                          // 1..100
    QString CNPJ;                          // exactly 14
    QString IdentificacaoEstabelecimento;  // 1..100
    int32_t Revisao = 0;                   // > 0

    [[nodiscard]] bool PossuiDados() const;
    // Nothing without data; otherwise every field's limits.
    void Validar() const;

    bool operator==(const TIdentidadeIntermediadorPagamento&) const = default;
};

// Blank, too long (untrimmed length) or holding a control character: EVenda.
void ValidarCampoIntermediador(const QString& texto, const QString& rotulo, int maximo);

struct TPagamentoVenda {
    QString ID;
    QString ChaveComando;
    int32_t IDFinalizadora = 0;
    TMeioPagamentoVenda Meio = TMeioPagamentoVenda::mpDinheiro;
    Currency Valor;
    TEstadoPagamento Estado = TEstadoPagamento::epCriado;
    QString IdentificacaoExterna;
    QString DadosRecuperacao;
    TIdentidadeIntermediadorPagamento Intermediador;

    bool operator==(const TPagamentoVenda&) const = default;
};

struct TVinculosVenda {
    int32_t Vendedor = 0;
    int32_t DAV = 0;
    int32_t PreVenda = 0;
    QString Integracao;  // external order of an integrated (REST) sale
    QList<int32_t> DAVsAdicionais;

    void Validar() const;
    // "101:102:" after Validar; empty without additional DAVs.
    [[nodiscard]] QString IdentidadeDAVs() const;
    // DAV (when > 0) followed by the additional DAVs, after Validar.
    [[nodiscard]] QList<int32_t> TodosDAVs() const;

    bool operator==(const TVinculosVenda&) const = default;
};

struct TConsumidorVenda {
    int32_t IDCliente = 0;  // 0: consumer without registration
    QString Nome;
    QString Documento;  // CPF or CNPJ
    QString Telefone;
    QString Endereco;
    QString Complemento;
    QString Bairro;
    QString Cidade;
    QString UF;
    QString CEP;

    bool operator==(const TConsumidorVenda&) const = default;
};

struct TDadosVenda {
    TFinalidadeVenda Finalidade = TFinalidadeVenda::fvNFCe;
    bool EmissaoRetaguarda = false;
    QString ID;
    QString ChaveAbertura;
    QString InformacoesAdicionais;
    int32_t Terminal = 0;
    int32_t Operador = 0;
    int32_t Revisao = 0;
    int32_t RegimeTributario = 0;
    TEstadoVenda Estado = TEstadoVenda::evEmEdicao;
    QDateTime CriadaEm;
    TConsumidorVenda Consumidor;
    TVinculosVenda Vinculos;
    Currency DescontoGlobal;
    Currency AcrescimoGlobal;
    int32_t OperadorCancelamento = 0;
    QString MotivoCancelamento;
    QString IDCancelamentoFiscal;
    QString IDCancelamentoNaoFiscal;
    QDateTime CanceladaEm;
    QList<TItemVenda> Itens;           // registration order, cancelled ones included
    QList<TPagamentoVenda> Pagamentos;  // creation order; never removed

    // Copy of the item at 1-based position Numero, checked against the
    // product shown on screen.
    [[nodiscard]] TItemVenda ResolverItem(int Numero, int32_t Produto) const;

    bool operator==(const TDadosVenda&) const = default;
};

} // namespace Kestro::PDV::Vendas
