#pragma once
// The queue's check of a sale whose normal NFC-e was rejected with 562: the
// divergent key named by the rejection is queried only when it can be this
// sale's own number (same issuer, series, number and emission type); the
// answer is classified and either re-emits the sale, links it to the
// authorised key under a supervisor, or leaves a diagnostic on the row.
#include <QString>
#include <functional>
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/emission/DocumentosFiscais.h"

namespace Kestro::PDV::Fiscal::Correcoes {

struct TSituacaoConflito562 {
    QString Pendencia, Documento, Chave, Mensagem, XMLPreparado, Divergente;
    int64_t Versao = 0;
    QDateTime Emissao;
};

struct TOperacoesConflito562 {
    // The component's protocol query of a key (may raise).
    std::function<TRetornoFiscal(const QString& chave)> ConsultarProtocolo;
    // Automatic re-emission when the key belongs to another legacy coupon; true when done.
    std::function<bool(const TSituacaoConflito562&, const TRetornoFiscal&)> ReemitirPorChaveDeOutroCupom;
    // The authorised XML of the divergent key, only when its local file is
    // proven (one document of that Id, same protocol and digest, signature
    // valid); empty otherwise.
    std::function<QString(const TSituacaoConflito562&, const TRetornoFiscal&)> XMLAutorizadoComprovado;
    // The supervisor's link of the sale to the authorised key.
    std::function<void(const TSituacaoConflito562&, const TRetornoFiscal&, const QString& xmlAutorizado)> Vincular;
};

// True when the sale has a pending conflict (recorded or linked); false when
// it has none or was re-emitted automatically. With an operator a postponed
// query and an unproven link raise; without one the diagnostic is recorded
// on the row ("[CHAVE562] " in front unless the query was unavailable) for
// 300 seconds, or for the postponement's wait.
bool ConferirConflito562(const std::shared_ptr<BancoDados::TConexao>& conexao, const QString& venda, int ambiente,
                         int operador, bool comConsulta, const TOperacoesConflito562& operacoes);

} // namespace Kestro::PDV::Fiscal::Correcoes
