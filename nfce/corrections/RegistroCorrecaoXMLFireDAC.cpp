/*
 * Puts a corrected XML in the place of a rejected one and keeps the proof of the exchange. The
 * request is first checked on its own; then, under the queue lease, the document row is read with
 * a lock and compared with what the request saw. A repeated request ends there, while a new one
 * must also pass the checks on the document, its attempts and its query, and then
 * ConferirAlteracao, which picks the guard for the rejection code. The writes come after every
 * point of refusal, and they rely on the row read under that lock.
 */
#include "nfce/corrections/RegistroCorrecaoXMLFireDAC.h"

#include <QRegularExpression>
#include <cmath>

#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"
#include "foundation/core/RelogioPrograma.h"
#include "nfce/corrections/GuardasCorrecaoXML.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal::Correcoes {

namespace {

const QString MudouDocumento = QStringLiteral("Documento mudou; consulte novamente antes de corrigir");

// Checks what can be judged without the database. The reason is measured after trimming, so 14
// letters padded with spaces are refused and 15 to 1000 pass. A corrected text equal to the
// previous one is refused because there would be no change to register.
void ValidarPedido(const TPedidoCorrecaoXMLFiscal& p) {
    const QString motivo = p.Motivo.trimmed();
    if (p.ID.trimmed().isEmpty() || p.ID.size() > 36 || p.Operador <= 0 || motivo.size() < 15 ||
        motivo.size() > 1000 || p.XMLAnterior.isEmpty() || p.XMLCorrigido.trimmed().isEmpty() ||
        p.XMLCorrigido == p.XMLAnterior)
        throw EDocumentoFiscal(QStringLiteral("Pedido de correcao fiscal incompleto"));
}

// The guards of the treated rejection over the corrected text.
void ConferirAlteracao(const BancoDados::TRegistro& d, const TPedidoCorrecaoXMLFiscal& p) {
    const int tipo = d.Inteiro("TP_EMISSAO");
    const bool offlineIniciada = !d.Nulo("IMPRESSAO_OFFLINE_EM");
    // NovaEmissao reaches the EMISSAO column only for 704, so a date sent with another code is
    // refused instead of being silently dropped.
    if (p.StatusRejeicao != 704 && p.NovaEmissao.isValid())
        throw EDocumentoFiscal(QStringLiteral("A correcao fiscal nao pode alterar a data de emissao."));
    // The classification codes return from inside the switch, so the tax guard handles them for
    // online and offline documents alike.
    switch (p.StatusRejeicao) {
    case 778:
    case 806: {
        // Takes the first item number in the stored rejection message and requires it to be the
        // item the request classified. With "nItem: 3" in the message, ItemClassificacao 3 passes
        // and 2 is refused; a message without a number is refused too.
        static const QRegularExpression item(QStringLiteral("nItem\\s*:\\s*(\\d+)"));
        const auto m = item.match(d.Texto("MENSAGEM"));
        if (p.ItemClassificacao <= 0 || !m.hasMatch() || m.captured(1).toInt() != p.ItemClassificacao)
            throw EDocumentoFiscal(QStringLiteral("O item rejeitado mudou. Confira a classificacao novamente."));
        ValidarCorrecaoTributaria(p.XMLAnterior, p.XMLCorrigido, p.StatusRejeicao, p.ItemClassificacao);
        return;
    }
    default:
        break;
    }
    // One guard serves offline documents for the remaining codes, so the 180, 392 and 704 branches
    // below see only other emission types.
    if (tipo == TipoEmissaoOffline) {
        // Program exceptions of other kinds are turned into EDocumentoFiscal with the same
        // message, so a refusal by this guard reaches the caller as the type the header promises.
        try {
            ValidarCorrecaoOffline(p.XMLAnterior, p.XMLCorrigido);
        } catch (const EDocumentoFiscal&) {
            throw;
        } catch (const Exception& e) {
            throw EDocumentoFiscal(e.Mensagem());
        }
        return;
    }
    if (p.StatusRejeicao == 180) {
        if (tipo != 1 || offlineIniciada)
            throw EDocumentoFiscal(
                QStringLiteral("Regularizacao de CRT comercial exige NFC-e normal sem impressao offline"));
        ValidarRegularizacaoCRT180(p.XMLAnterior, p.XMLCorrigido, 180);
    } else if (p.StatusRejeicao == 392 && tipo == 1) {
        ValidarCorrecao392(p.XMLAnterior, p.XMLCorrigido);
    } else if (p.StatusRejeicao == 704) {
        const QString invalida = QStringLiteral("Data fiscal ou limites da regularizacao 704 invalidos");
        if (tipo != 1 || offlineIniciada || !p.NovaEmissao.isValid())
            throw EDocumentoFiscal(invalida);
        const QDateTime data = ConferirRegularizacaoData(p.XMLAnterior, p.XMLCorrigido, Kestro::Relogio::Agora());
        // The date found by the guard may differ from the requested one by up to one second: 1000
        // ms passes, 1001 ms does not. NovaEmissao can carry milliseconds that dhEmi does not
        // hold, and this keeps the EMISSAO column in step with the XML.
        if (!data.isValid() || std::llabs(data.msecsTo(p.NovaEmissao)) > 1000)
            throw EDocumentoFiscal(invalida);
    }
}

} // namespace

TRegistroCorrecaoXMLFireDAC::TRegistroCorrecaoXMLFireDAC(std::shared_ptr<BancoDados::TConexao> conexao)
    : FConexao(std::move(conexao)) {
    if (!FConexao)
        throw EArgumentNilException(QStringLiteral("Conexao"));
}

void TRegistroCorrecaoXMLFireDAC::RegistrarCorrecaoXML(const TReservaFiscal& reserva,
                                                      const TPedidoCorrecaoXMLFiscal& p) {
    ValidarPedido(p);
    // The trimmed reason is both compared on a repeat and stored, so a repeat that differs only in
    // outer spaces still counts as the same request.
    const QString motivo = p.Motivo.trimmed();
    ExecutarComReservaFiscal(*FConexao, reserva, [&](Vendas::TUnidadeTrabalho& u) {
        // The lock keeps other transactions from changing the row until this one ends, so what is
        // checked below still holds when the updates run. The authorised XML is read only as a
        // length, with null counted as 0.
        const auto d = u.Registro(
            QStringLiteral("select ID_PENDENCIA, ESTADO, CSTAT, CHAVE, XML_PREPARADO, PROTOCOLO, TP_EMISSAO, "
                           "RECONSTRUIR, MENSAGEM, IMPRESSAO_OFFLINE_EM, IMPRESSAO_OFFLINE_CONF_EM, "
                           "coalesce(char_length(XML_AUTORIZADO), 0) as TAMANHO_AUTORIZADO "
                           "from TB_PDV_FISCAL_DOCUMENTO where ID = :D with lock"),
            {{"D", p.IDDocumento}});
        if (!d)
            throw EDocumentoFiscal(QStringLiteral("Documento fiscal nao encontrado"));
        // The lease covers one pending row; a document tied to another row would be changed
        // without its protection.
        if (d->Texto("ID_PENDENCIA") != reserva.IDPendencia)
            throw EReservaFiscal(QStringLiteral("Documento pertence a outra pendencia"));

        // This lookup must stay ahead of the state checks. After a successful registration the
        // document is PREPARADO and holds the new XML, so a repeat would fail those checks
        // although its work was done.
        if (const auto c = u.Registro(
                QStringLiteral("select ID_DOCUMENTO, ID_CONSULTA, OPERADOR, MOTIVO, CHAVE, CSTAT_REJEICAO, "
                               "XML_ANTERIOR, XML_CORRIGIDO from TB_PDV_FISCAL_CORRECAO where ID = :I"),
                {{"I", p.ID}})) {
            if (c->Texto("ID_DOCUMENTO") != p.IDDocumento || c->Texto("ID_CONSULTA") != p.IDConsulta ||
                c->Inteiro("OPERADOR") != p.Operador || c->Texto("MOTIVO") != motivo ||
                c->Texto("CHAVE") != p.Chave || c->Inteiro("CSTAT_REJEICAO") != p.StatusRejeicao ||
                c->Texto("XML_ANTERIOR") != p.XMLAnterior || c->Texto("XML_CORRIGIDO") != p.XMLCorrigido)
                throw EDocumentoFiscal(QStringLiteral("Pedido de correcao ja registrado com outro conteudo"));
            return;
        }

        // Re-signing after an expired certificate is not offered here: the
        // request is refused rather than applied without its proofs.
        if (p.StatusRejeicao == 217)
            throw EDocumentoFiscal(QStringLiteral("NFC-e inelegivel para reassinatura por certificado vencido"));
        // A correction already applied under another ID is stopped here, because both the state
        // and the stored XML have moved on. A protocol or any authorised text also refuses, since
        // an authorised document is no longer correctable by this path.
        if (d->Texto("ESTADO") != EstadoDocumentoFiscal::Rejeitado || d->Inteiro("CSTAT") != p.StatusRejeicao ||
            d->Texto("CHAVE") != p.Chave || d->Texto("XML_PREPARADO") != p.XMLAnterior ||
            !d->Texto("PROTOCOLO").trimmed().isEmpty() || d->Inteiro("TAMANHO_AUTORIZADO") > 0 ||
            d->Inteiro("RECONSTRUIR") != 0)
            throw EDocumentoFiscal(MudouDocumento);
        // A single attempt answered 204 or 539, the duplicate replies of the tax authority, blocks
        // the correction whatever came after it.
        if (u.Registro(QStringLiteral("select first 1 1 from TB_PDV_FISCAL_TENTATIVA where ID_DOCUMENTO = :D and "
                                      "CSTAT in (204, 539)"),
                       {{"D", p.IDDocumento}}))
            throw EDocumentoFiscal(QStringLiteral("Duplicidade exige reconciliacao antes da correcao"));

        const auto t = u.Registro(
            QStringLiteral("select ACAO, RESULTADO, CSTAT, CONCLUIDA_EM, CHAVE_RETORNO, "
                           "coalesce(char_length(XML_RETORNO), 0) as TAMANHO_RETORNO, "
                           "coalesce(FALHA_COMUNICACAO, 0) as FALHA, coalesce(CODIGO_HTTP, 0) as HTTP, "
                           "coalesce(CODIGO_INTERNO, 0) as INTERNO, INICIADA_EM "
                           "from TB_PDV_FISCAL_TENTATIVA where ID = :T and ID_DOCUMENTO = :D"),
            {{"T", p.IDConsulta}, {"D", p.IDDocumento}});
        if (!t)
            throw EDocumentoFiscal(QStringLiteral("Consulta da correcao nao encontrada"));
        // The query must have ended with a real reply saying that the key is not in the
        // authority's base. HTTP 0 is accepted beside 200 because a null code is read as 0.
        if (t->Texto("ACAO") != AcaoConsultar || t->Texto("RESULTADO") != u"NAO_LOCALIZADO" ||
            t->Inteiro("CSTAT") != 217 || t->Nulo("CONCLUIDA_EM") || t->Texto("CHAVE_RETORNO") != p.Chave ||
            t->Inteiro("TAMANHO_RETORNO") == 0 || t->Inteiro("FALHA") != 0 ||
            (t->Inteiro("HTTP") != 0 && t->Inteiro("HTTP") != 200) || t->Inteiro("INTERNO") != 0)
            throw EDocumentoFiscal(QStringLiteral("Correcao exige consulta conclusiva 217 da mesma chave"));
        // Equal times count as later, since their order cannot be proved. An attempt that ran from
        // 10:00 to 10:05 also blocks a query that ran from 10:01 to 10:02, because its outcome
        // came afterwards.
        if (u.Registro(QStringLiteral("select first 1 1 from TB_PDV_FISCAL_TENTATIVA X, TB_PDV_FISCAL_TENTATIVA T "
                                      "where T.ID = :T and X.ID_DOCUMENTO = :D and X.ID <> T.ID and "
                                      "(X.INICIADA_EM >= T.INICIADA_EM or "
                                      "X.CONCLUIDA_EM >= T.CONCLUIDA_EM)"),
                       {{"T", p.IDConsulta}, {"D", p.IDDocumento}}))
            throw EDocumentoFiscal(QStringLiteral("Ha tentativa posterior ou ordem ambigua; repita a consulta"));

        ConferirAlteracao(*d, p);

        u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set ESTADO = 'PREPARADO', XML_PREPARADO = :X "
                                  "where ID = :D"),
                   {{"X", p.XMLCorrigido}, {"D", p.IDDocumento}});
        // Keeps the column equal to the dhEmi now inside the stored XML.
        if (p.StatusRejeicao == 704)
            u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set EMISSAO = :E where ID = :D"),
                       {{"E", p.NovaEmissao}, {"D", p.IDDocumento}});
        if (d->Inteiro("TP_EMISSAO") == TipoEmissaoOffline && !d->Nulo("IMPRESSAO_OFFLINE_EM") &&
            !d->Nulo("IMPRESSAO_OFFLINE_CONF_EM"))
            // The printed DANFE is kept as delivered; the corrected one is
            // printed once the correction is authorised.
            u.Executar(QStringLiteral("update TB_PDV_FISCAL_IMPRESSAO set ULTIMO_ERRO = 'Correcao aguarda "
                                      "autorizacao para emitir o DANFE correspondente' where ID_DOCUMENTO = :D"),
                       {{"D", p.IDDocumento}});
        // Written in the same unit of work as the updates, so no correction is stored without its
        // audit row. The ID is what the lookup above finds on a repeat.
        u.Executar(QStringLiteral("insert into TB_PDV_FISCAL_CORRECAO (ID, ID_DOCUMENTO, ID_CONSULTA, OPERADOR, MOTIVO, "
                                  "CHAVE, CSTAT_REJEICAO, XML_ANTERIOR, XML_CORRIGIDO, HASH_ANTERIOR, HASH_CORRIGIDO) "
                                  "values (:I, :D, :T, :O, :M, :K, :S, :XA, :XC, :HA, :HC)"),
                   {{"I", p.ID},
                    {"D", p.IDDocumento},
                    {"T", p.IDConsulta},
                    {"O", p.Operador},
                    {"M", motivo},
                    {"K", p.Chave},
                    {"S", p.StatusRejeicao},
                    {"XA", p.XMLAnterior},
                    {"XC", p.XMLCorrigido},
                    {"HA", Sha256Hex(p.XMLAnterior.toUtf8())},
                    {"HC", Sha256Hex(p.XMLCorrigido.toUtf8())}});
    });
}

} // namespace Kestro::PDV::Fiscal::Correcoes
