#pragma once
// How the master-data load turns back-office values into the terminal's:
// the company's tax regime, user types, customer situation, documents and
// telephones padded with zeros, the accountant's widths, the payment forms
// and the two sale flags. Pure functions; any thread.
#include <QString>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::IntegracaoRetaguarda {

struct TParametrosVendaImportados {
    QString VendaSemEstoque, ConfirmaSupervisor; // "S" or "N"
};

struct TDadosClienteImportado {
    int32_t Codigo = 0;
    Currency Limite;
    QString Situacao, Nome, TipoPessoa, Documento, Telefone, Endereco, Complemento, Bairro, Cidade, UF, CEP, Observacao;
};

struct TDadosContadorImportado {
    int32_t Codigo = 0;
    QString Nome, CRC, CPF, CNPJ, Endereco, Numero, Complemento, Bairro, Cidade, UF, CEP, Telefone, Email;
};

struct TDadosFinalizadoraImportada {
    int32_t Codigo = 0, Tipo = 0, CodigoFiscal = 0;
    QString Descricao, Gaveta, Supervisor, TEF, Troco, SolicitarCliente;
    double TrocoMaximo = 0;
};

// First character "S" 1, "E" 2, "M" 4, anything else (also none) 3.
[[nodiscard]] int ConverterRegimeTributario(const QString& regime);
// Trimmed "U" "O", "V" "V", anything else (also empty) "S".
[[nodiscard]] QString ConverterTipoUsuario(const QString& tipo);
// Exactly "L" stays "L"; anything else "B".
[[nodiscard]] QString ConverterSituacaoCliente(const QString& situacao);
// Below 11 characters: zeros on the left up to 11 ("F") or 14 (otherwise).
[[nodiscard]] QString CompletarDocumento(const QString& documento, const QString& tipoPessoa);
// Trimmed, first 10 characters, zeros on the left up to 10.
[[nodiscard]] QString CompletarTelefone(const QString& telefone);

// Both trimmed and each exactly "S" or "N" (EInvalidOpException "Confira os
// parametros de venda sem estoque e confirmacao de supervisor na retaguarda.").
[[nodiscard]] TParametrosVendaImportados CriarParametrosVendaImportados(const QString& vendaSemEstoque,
                                                                        const QString& confirmaSupervisor);
[[nodiscard]] TDadosClienteImportado NormalizarClienteImportado(const TDadosClienteImportado& cliente);
[[nodiscard]] TDadosContadorImportado NormalizarContadorImportado(const TDadosContadorImportado& contador);
[[nodiscard]] TDadosFinalizadoraImportada NormalizarFinalizadoraImportada(const TDadosFinalizadoraImportada& dados);

} // namespace Kestro::PDV::IntegracaoRetaguarda
