#pragma once
// Requests of the sale commands that travel as records: opening, payment
// preparation and reopening (or local closing of a REST sale), each with its
// signature, and the reopening rules the sale store checks.
#include <QDateTime>
#include <QString>
#include <QUuid>

#include "sale/DadosVenda.h"

namespace Kestro::PDV::Vendas {

struct TPedidoAberturaVenda {
    QString ID;
    QString Chave;
    QString InformacoesAdicionais;
    int32_t Terminal = 0;
    int32_t Operador = 0;
    int32_t RegimeTributario = 0;
    TConsumidorVenda Consumidor;
    TVinculosVenda Vinculos;

    // ID and key = the GUID as upper-case text without braces.
    [[nodiscard]] static TPedidoAberturaVenda Iniciar(const QUuid& identidade, int32_t terminal, int32_t operador,
                                                      int32_t regimeTributario);
    // The request that opened a sale (what the store signs an opening with).
    [[nodiscard]] static TPedidoAberturaVenda DaVenda(const TDadosVenda& dados);
    // ID and key are never part of it.
    [[nodiscard]] QString Assinatura() const;
};

struct TPedidoPreparacaoPagamentos {
    QString ID;     // sale
    QString Chave;  // command key
    int32_t RevisaoEsperada = 0;
    TConsumidorVenda Consumidor;
    Currency Desconto;
    Currency Acrescimo;
};

// Reopening of a concluded sale whose NFC-e was never sent, or local closing
// of a sale of the REST service. All rules raise EConflitoVenda.
struct TPedidoReaberturaVenda {
    QString IDVenda;
    QString Chave;  // 1 to 64 characters
    QString Motivo;
    int32_t Operador = 0;
    bool EditarItens = false;
    bool EncerrarREST = false;

    [[nodiscard]] static TPedidoReaberturaVenda ParaEditarItens(const QString& venda, const QString& chave,
                                                                const QString& motivo, int32_t operador);
    // Reason "Falha anterior ao envio: " + the first 250 characters of the failure.
    [[nodiscard]] static TPedidoReaberturaVenda PorFalhaAntesDoEnvio(const QString& venda, const QString& chave,
                                                                     const QString& falha, int32_t operador);
    [[nodiscard]] QString Assinatura() const;

    void ValidarOrigem(const QString& integracao) const;
    void ValidarOutraVendaAberta(TOrigemVendaAberta origem) const;
    void ValidarDiaAberto(bool aberto) const;
    // Dates compare by their day.
    void ValidarMovimento(bool temMovimento, const QDateTime& dataVenda, const QDateTime& dataMovimento) const;
    // estado: the queue row's state text ("CONCLUIDA", "PROCESSANDO", ...).
    void ValidarPendenciaFiscal(const QString& estado, bool reservaAtiva) const;
    void ValidarTentativasFiscais(int total, int registradas, int incertas, bool ausenciaConfirmada) const;
    // estado: the fiscal document's state text ("RESERVADO", "PREPARADO", ...).
    void ValidarDocumentoFiscal(const QString& estado, bool ausenciaConfirmada, bool impressoOffline,
                                bool temAutorizacao) const;
};

} // namespace Kestro::PDV::Vendas
