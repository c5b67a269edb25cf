#pragma once
// The JSON of an integrated sale: the body of POST "/api/venda" and the sale
// object its answer and the sale queries carry, with the NFC-e part and the
// legacy coupon part. The consumer is a customer model, an item extends the
// product model and a payment extends the payment-form model, so their keys
// and defaults apply. This sale model is the web service's own, not the sale
// aggregate of the sale core.
//
// The per-payment keys a registration reads straight from the request
// ("cartao", "parcelas", "intermediador_*") are not part of the model.
// DeJson raises EJsonModelo for a value of the wrong type; any thread.
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <vector>

#include "webservice/ModelosCadastro.h"

namespace Kestro::PDV::IntegracaoWS {

struct TVendaItem : TProduto {
    Currency VendaQuantidade, VendaDesconto, VendaAcrescimo;

    // Quantity x unit price in cents (rounded half to even) - discount + surcharge;
    // written in answers, ignored in requests.
    [[nodiscard]] Currency VendaTotal() const;

    static const std::vector<TCampo<TVendaItem>>& Campos();
    static TVendaItem DeJson(const QJsonObject& json);
    [[nodiscard]] QJsonObject ParaJson() const;
};

struct TVendaPagamento : TFinalizadora {
    Currency ValorPago;
    QString Observacao;

    static const std::vector<TCampo<TVendaPagamento>>& Campos();
    static TVendaPagamento DeJson(const QJsonObject& json) { return LerModelo<TVendaPagamento>(json); }
    [[nodiscard]] QJsonObject ParaJson() const { return EscreverModelo(*this); }
};

// How the authorised XML travels in "xml": in lines of 76 characters joined by
// CR LF (the answer of POST "/api/venda") or as one line (the sale queries).
enum class TFormaBase64 { Linhas76, UmaLinha };

// The standard Base64 of the XML ("=" fill) in the given form.
[[nodiscard]] QString XMLEmBase64(const QByteArray& xml, TFormaBase64 forma);
// The XML of a Base64 text in either form (line breaks ignored).
[[nodiscard]] QByteArray XMLDeBase64(const QString& base64);

struct TVendaNFCe {
    int32_t Serie = 0, Numero = 0;
    bool Offline = false;
    QString Protocolo;
    QDateTime DtHrProtocolo = DataHoraZero();
    int32_t CStat = 0;
    QString XMotivo;
    QString XML; // Base64 (XMLEmBase64)
    QString NumeroSerieSAT;
    QString Chave;

    static const std::vector<TCampo<TVendaNFCe>>& Campos();
    static TVendaNFCe DeJson(const QJsonObject& json) { return LerModelo<TVendaNFCe>(json); }
    [[nodiscard]] QJsonObject ParaJson() const { return EscreverModelo(*this); }
};

// The legacy coupon's data, kept for compatibility; only the terminal, the
// counters and the dates are ever filled (in queries).
struct TVendaECF {
    int32_t Sequencial = 0;
    QString Numero_Serie;
    int32_t NumCRZ = 0, NumCRO = 0;
    QString Marca, Modelo;
    int32_t Numero_Proprietarios = 0;
    QString MF_Adicional, Versao_Firmware;
    QDateTime DtHr_Instalacao = DataHoraZero();
    QString CNIEE;
    int32_t COO_Cupom = 0, CCF_Cupom = 0;
    QDateTime DtFiscal = DataHoraZero(), DtEmissao = DataHoraZero(), DtFinal = DataHoraZero();
    bool EmitirZAutomatico = false;

    static const std::vector<TCampo<TVendaECF>>& Campos();
    static TVendaECF DeJson(const QJsonObject& json) { return LerModelo<TVendaECF>(json); }
    [[nodiscard]] QJsonObject ParaJson() const { return EscreverModelo(*this); }
};

struct TVenda {
    QString IDVenda, CNPJEmpresa;
    bool Cancelado = false;
    QString LojaID, PosID, CaixaID, Operador;
    Currency ValorSubtotal, ValorAcrescimo, ValorDesconto, ValorTotal, ValorPago, ValorTroco;
    TCliente Cliente;
    std::vector<TVendaItem> Itens;
    std::vector<TVendaPagamento> Pagamentos;
    QString Rodape;
    TVendaECF ECF;
    TVendaNFCe NFCe;

    static const std::vector<TCampo<TVenda>>& Campos();
    static TVenda DeJson(const QJsonObject& json);
    [[nodiscard]] QJsonObject ParaJson() const;
};

} // namespace Kestro::PDV::IntegracaoWS
