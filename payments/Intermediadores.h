#pragma once
// Payment intermediaries: the bank, acquirer or platform that receives a
// payment on the shop's behalf, registered locally and carried by a payment
// as its identity. In Santa Catarina a manual PIX, SiTef or POS payment may
// not start without one. Rules raise EIntermediador unless stated otherwise.
#include <QList>
#include <functional>
#include <memory>

#include "foundation/core/Excecao.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Pagamentos {

using Vendas::TIdentidadeIntermediadorPagamento;

KESTRO_DECLARAR_EXCECAO(EIntermediador, Exception);

// The CNPJ check-digit test (the platform's document validator).
using TValidarCNPJ = std::function<bool(const QString&)>;

struct TIntermediador {
    QString Codigo;                        // 1..10 of A-Z, 0-9, "_", "-"; fixed once saved
    QString Nome;                          // 1..100
    QString CNPJ;                          // 14 digits, valid check digits
    QString IdentificacaoEstabelecimento;  // the shop on the platform, 1..100
    bool Ativo = true;                     // only active ones can be chosen
    int32_t Revisao = 0;                   // 0 never saved; +1 at every save

    // The edited fields over this record's revision, keeping this record's
    // code once it was saved.
    [[nodiscard]] TIntermediador ComAlteracoes(const QString& Codigo, const QString& Nome, const QString& CNPJ,
                                               const QString& Identificacao, bool Ativo) const;
    // Code trimmed and with ASCII letters upper-cased, the texts trimmed.
    [[nodiscard]] TIntermediador Normalizado() const;
    // The identity a payment carries: active and saved records only.
    [[nodiscard]] TIdentidadeIntermediadorPagamento IdentidadePagamento() const;
    // The record's rules, as given (the store normalises first). A null test
    // raises EArgumentNilException "ValidarCNPJ".
    void Validar(const TValidarCNPJ& ValidarCNPJ) const;

    bool operator==(const TIntermediador&) const = default;
};

// "Preencha <rotulo>.", "<rotulo>: limite de <n> caracteres." or
// "<rotulo>: caractere de controle invalido.".
void ValidarTextoIntermediador(const QString& Texto, const QString& Rotulo, int Limite);

// The register. Blocks on the database; main thread of its window.
class IIntermediadores {
public:
    virtual ~IIntermediadores() = default;
    // Inserts (Revisao 0) or updates under the revision read; returns the stored record.
    virtual TIntermediador Salvar(const TIntermediador& Intermediador) = 0;
    // "Intermediador nao encontrado." when absent.
    virtual TIntermediador Carregar(const QString& Codigo) = 0;
    // Every record, active or not, ordered by code.
    virtual QList<TIntermediador> Listar() = 0;
};

// UF (trimmed, any case) "SC" with manual PIX, SiTef or POS.
[[nodiscard]] bool IntermediadorObrigatorio(const QString& UF, Vendas::TMeioPagamentoVenda Meio);
// The identity's own rules (EVenda), then "Selecione o intermediador antes
// de iniciar este pagamento." when one is required and none was given.
void ValidarIntermediadorPagamento(const QString& UF, Vendas::TMeioPagamentoVenda Meio,
                                   const TIdentidadeIntermediadorPagamento& Identidade);

// Fills the identity (the selection window); may raise EAbort when the operator gives up.
using TSelecionarIntermediador = std::function<void(TIdentidadeIntermediadorPagamento&)>;
// The identity a payment goes on with: the one it already carries (checked),
// none when none is required, else the one selected (checked).
[[nodiscard]] TIdentidadeIntermediadorPagamento ResolverIntermediadorPagamento(
    const QString& UF, Vendas::TMeioPagamentoVenda Meio, const TIdentidadeIntermediadorPagamento& Existente,
    const TSelecionarIntermediador& Selecionar);

// The active records, in the store's order.
[[nodiscard]] QList<TIntermediador> IntermediadoresAtivos(IIntermediadores& Repositorio);
// The identity of the chosen record as stored now. Deactivated meanwhile:
// Recarregar("") and "Intermediador inativado. Selecione outro cadastro
// ativo."; changed meanwhile: Recarregar(code) and "Cadastro atualizado.
// Confira os dados e confirme novamente.".
[[nodiscard]] TIdentidadeIntermediadorPagamento ConfirmarIntermediador(
    const TIntermediador& Escolhido, IIntermediadores& Repositorio,
    const std::function<void(const QString& Codigo)>& Recarregar);

} // namespace Kestro::PDV::Pagamentos
