#pragma once
// Registered customers (TB_CLIENTE) found by code (exact), name (contains,
// any case) or CPF/CNPJ (prefix), as the sale opening and the customer search
// show them; the display forms of document, telephone and postal code; the
// one-value situation lookup of the payment screen.
//
// Thread: the caller's; every query runs in a read-only transaction of its
// own on the given connection and raises BancoDados::EBancoDados on failure.
#include <QList>
#include <QString>
#include <functional>

#include "foundation/core/Currency.h"
#include "foundation/database/Conexao.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Vendas {

// "L" released, "B" blocked.
inline constexpr char16_t SituacaoLiberado[] = u"L";
inline constexpr char16_t SituacaoBloqueado[] = u"B";

// A customer row as stored.
struct TClienteBusca {
    int32_t IDCliente = 0;
    QString Nome;
    QString CPFCNPJ;
    QString Telefone;
    QString Endereco;
    QString Complemento;
    QString Bairro;
    QString Cidade;
    QString UF;
    QString CEP;
    QString Situacao;
    QString Observacao;
    Currency Limite;
};

// The digits: 10 as "(99) 9999.9999", 11 as "(99) 99999.9999"; anything else
// the given text, trimmed.
[[nodiscard]] QString FormatarTelefone(const QString& texto);
// The characters of `texto` whose upper-case form (only a-z are raised) is in
// `conjunto`, each kept as typed; the result trimmed.
[[nodiscard]] QString FiltrarCaracteres(const QString& texto, const QString& conjunto);
// The digits as a CPF (fewer than 12: left-padded to 11) or a CNPJ (padded or
// cut to 14) with its mask; empty when `verificar` of the digits answers an
// error text.
[[nodiscard]] QString FormatarCPFCNPJ(const QString& texto,
                                      const std::function<QString(const QString& digitos)>& verificar);

// Display forms of the customer fields.
class TCamposBuscaCliente {
public:
    // Empty after trimming: as stored; 11 characters as a CPF, 14 as a CNPJ;
    // any other as stored.
    [[nodiscard]] static QString ExibirCpfCnpj(const QString& valor);
    [[nodiscard]] static QString ExibirTelefone(const QString& valor);
    // A non-empty trimmed value with the mask "00.000-999".
    [[nodiscard]] static QString ExibirCEP(const QString& valor);
    // "00000".
    [[nodiscard]] static QString ExibirCodigo(int32_t codigo);
    // ",#0.00".
    [[nodiscard]] static QString ExibirLimite(Currency limite);
};

// The customers of one situation (released, or blocked) whose name contains
// the trimmed term, whose CPF/CNPJ starts with it or whose code is it,
// ordered by name; an empty term lists them all. The term is at most 50
// characters (the filter field's size); a longer one is cut.
[[nodiscard]] QList<TClienteBusca> ConsultarClientes(BancoDados::TConexao& conexao, const QString& busca,
                                                    bool somenteLiberados);
// The consumer of a row: document and CEP as displayed, telephone as stored.
[[nodiscard]] TConsumidorVenda ConsumidorDaConsulta(const TClienteBusca& cliente);
// SITUACAO of the customer; empty when there is none.
[[nodiscard]] QString ConsultarSituacaoCliente(BancoDados::TConexao& conexao, int32_t codigo);

} // namespace Kestro::PDV::Vendas
