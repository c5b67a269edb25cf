/*
 * Ties the cancellation of a concluded sale to the confirmed cancellation of its fiscal document.
 * Validar locks the fiscal rows, compares them with the proof, has the concluded sale preserved
 * and, once the new state is cancelled, completes the cancellation in the same transaction. The
 * preserved sale is stored as JSON beside its SHA-256 hash, and each load repeats the checks
 * before the data is used. A refusal is thrown after earlier statements may already have written,
 * so the caller must roll the unit of work back. A separate lookup finds the sale that belongs to
 * a legacy coupon key.
 */
#include "sale/store/CancelamentoComercialFireDAC.h"

#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"
#include "sale/Venda.h"
#include "sale/VendaJSON.h"
#include "sale/store/MovimentoCancelamento.h"
#include "sale/store/TravasComerciais.h"
#include "sale/store/internal/ChaveLegada.h"

namespace Kestro::PDV::Vendas {

using namespace Interno;
using BancoDados::TRegistro;

namespace {

// Being noreturn, it may end a branch of a function that returns a value, as in the catch of
// VendaGuardada.
[[noreturn]] void Conflito(const char16_t* texto) { throw EConflitoVenda(QString::fromUtf16(texto)); }

bool Concluida(const TDadosVenda& d) { return d.Estado == TEstadoVenda::evConcluida; }
bool ConcluidaOuCancelada(const TDadosVenda& d) {
    return d.Estado == TEstadoVenda::evConcluida || d.Estado == TEstadoVenda::evCancelada;
}

// A sale kept as JSON beside its hash.
TDadosVenda VendaGuardada(const QString& dados, const QString& hash, const char16_t* alterada,
                          const char16_t* ilegivel) {
    // The hash covers the stored text itself, not the parsed sale, so it is checked before
    // parsing: changed text is reported as altered even when it is still valid JSON.
    if (!IguaisTempoConstante(Sha256Hex(dados).toLatin1(), hash.toLatin1())) Conflito(alterada);
    try {
        return VendaDeJSON(dados);
    } catch (const Kestro::Exception&) {
        // A text that matches its hash but cannot be read becomes a conflict too, so callers
        // handle one kind of refusal for a bad row.
        Conflito(ilegivel);
    }
}

} // namespace

// Throws when the request has no row, unlike CarregarVendaConcluida, where a missing row is a
// normal answer.
TDadosVenda CarregarOrigemComercial(TUnidadeTrabalho& u, const QString& pedido) {
    const auto r =
        u.Registro(QStringLiteral("select ID_VENDA, TERMINAL, REVISAO_ORIGEM, TOTAL, TROCO, DADOS_ORIGINAIS, "
                                  "DADOS_HASH from TB_PDV_CANCEL_COMERCIAL where ID_PEDIDO = :P"),
                   {{"P", pedido}});
    if (!r) Conflito(u"Cancelamento sem origem comercial preservada");
    const TDadosVenda origem =
        VendaGuardada(r->Texto("DADOS_ORIGINAIS"), r->Texto("DADOS_HASH"), u"Origem comercial perdeu integridade",
                      u"Origem comercial diverge do contexto preservado");
    // The columns repeat values held inside the JSON; comparing them catches a text and hash that
    // agree with each other but sit in the wrong row. The origin must also be concluded and carry
    // no fiscal link, because it is the sale from before the cancellation.
    if (origem.ID != r->Texto("ID_VENDA") || origem.Terminal != r->Inteiro("TERMINAL") ||
        origem.Revisao != r->Inteiro("REVISAO_ORIGEM") || !Concluida(origem) || !origem.IDCancelamentoFiscal.isEmpty())
        Conflito(u"Origem comercial diverge do contexto preservado");
    // Total and change are taken again from the loaded sale and must equal the columns written by
    // RegistrarOrigemComercial.
    const TVenda venda(origem);
    venda.ValidarConclusao();
    if (venda.Total() != r->Moeda("TOTAL") || venda.Troco() != r->Moeda("TROCO"))
        Conflito(u"Valores da origem comercial divergentes");
    return origem;
}

TDadosVenda CarregarOrigemComercial(BancoDados::TConexao& conexao, const QString& pedido) {
    TUnidadeTrabalho u(conexao, nullptr);
    return CarregarOrigemComercial(u, pedido);
}

// Works by neutralising: the fields allowed to differ are set to the origin's values in a copy,
// and what remains must be identical.
void ConferirContextoOriginal(const TDadosVenda& venda, const TDadosVenda& origem) {
    if (venda.Pagamentos.size() != origem.Pagamentos.size())
        Conflito(u"Pagamentos originais nao podem ser substituidos durante estorno");
    // Payments are matched by position, so the same payments in another order are refused. This
    // loop must run before the copy below takes over the origin's payments, which would hide a
    // changed value.
    for (qsizetype i = 0; i < venda.Pagamentos.size(); ++i) {
        const TPagamentoVenda& p = venda.Pagamentos[i];
        const TPagamentoVenda& o = origem.Pagamentos[i];
        if (p.ID != o.ID || p.ChaveComando != o.ChaveComando || p.IDFinalizadora != o.IDFinalizadora ||
            p.Meio != o.Meio || p.Valor != o.Valor)
            Conflito(u"Identidade ou valor do pagamento original alterado");
    }
    TDadosVenda copia = venda;
    copia.Revisao = origem.Revisao;
    // Cleared rather than copied: an origin that still carries a fiscal link therefore fails the
    // comparison. The non-fiscal link is left as it is, so a difference there is refused.
    copia.IDCancelamentoFiscal.clear();
    copia.Pagamentos = origem.Pagamentos;
    // Only a cancelled state is turned back. For an origin at revision 7, concluded, and a sale at
    // revision 9, cancelled, the copy becomes revision 7, concluded; a sale in another differing
    // state keeps it and is refused.
    if (copia.Estado == TEstadoVenda::evCancelada) {
        copia.Estado = origem.Estado;
        copia.OperadorCancelamento = origem.OperadorCancelamento;
        copia.MotivoCancelamento = origem.MotivoCancelamento;
        copia.CanceladaEm = origem.CanceladaEm;
    }
    // Comparing the whole JSON means that a field added to the sale and to its JSON is protected
    // without a change here. A field that may legitimately change during a reversal has to be
    // neutralised above.
    if (VendaParaJSON(copia) != VendaParaJSON(origem))
        Conflito(u"Contexto comercial original alterado durante estorno");
}

void GuardarVendaConcluida(TUnidadeTrabalho& u, const TDadosVenda& v) {
    if (!Concluida(v) || !v.IDCancelamentoFiscal.isEmpty() || !v.IDCancelamentoNaoFiscal.isEmpty()) return;
    // The first kept version stays. If revision 5 was kept, a call with revision 6 leaves the row
    // alone, so a card already reversed cannot replace the sale as it was concluded.
    if (u.Registro(QStringLiteral("select ID_VENDA from TB_PDV_VENDA_CONCLUSAO where ID_VENDA = :V"), {{"V", v.ID}}))
        return;
    // Serialised once, so that the stored text and the hashed text are the same string.
    const QString dados = VendaParaJSON(v);
    u.Executar(QStringLiteral("insert into TB_PDV_VENDA_CONCLUSAO (ID_VENDA, TERMINAL, REVISAO, DADOS, DADOS_HASH) "
                              "values (:V, :T, :R, :DADOS, :HASH)"),
               {{"V", v.ID}, {"T", v.Terminal}, {"R", v.Revisao}, {"DADOS", dados}, {"HASH", Sha256Hex(dados)}});
}

std::optional<TDadosVenda> CarregarVendaConcluida(TUnidadeTrabalho& u, const QString& venda) {
    const auto r = u.Registro(QStringLiteral("select TERMINAL, REVISAO, DADOS, DADOS_HASH from TB_PDV_VENDA_CONCLUSAO "
                                             "where ID_VENDA = :V"),
                              {{"V", venda}});
    if (!r) return std::nullopt;
    const TDadosVenda v =
        VendaGuardada(r->Texto("DADOS"), r->Texto("DADOS_HASH"), u"Venda concluida guardada perdeu integridade",
                      u"Venda concluida guardada perdeu integridade");
    // Both cancellation links must be empty, the same condition GuardarVendaConcluida sets before
    // it writes.
    if (v.ID != venda || v.Terminal != r->Inteiro("TERMINAL") || v.Revisao != r->Inteiro("REVISAO") || !Concluida(v) ||
        !v.IDCancelamentoFiscal.isEmpty() || !v.IDCancelamentoNaoFiscal.isEmpty())
        Conflito(u"Venda concluida guardada perdeu integridade");
    return v;
}

// Called for each command that carries the fiscal link: the first call inserts the origin, later
// ones only compare against it.
void RegistrarOrigemComercial(TUnidadeTrabalho& u, const QString& pedido, const TDadosVenda& antes,
                              const TDadosVenda& depois) {
    // The row locks below last until the transaction ends, so without one they would protect
    // nothing.
    if (!u.Ativa()) Conflito(u"Origem exige transacao comercial");
    // The later state may still be concluded, because the link can be set while payments are being
    // reversed and the sale cancelled by a later command.
    if (pedido.isEmpty() || pedido != depois.IDCancelamentoFiscal || !Concluida(antes) || !ConcluidaOuCancelada(depois))
        Conflito(u"Contexto de origem do cancelamento invalido");
    // Taken before the origin is looked up: a select with lock that finds no row holds nothing, so
    // it could not keep two first requests apart.
    TravarCancelamentosTerminal(u, antes.Terminal);
    const auto linha =
        u.Registro(QStringLiteral("select ID_PEDIDO from TB_PDV_CANCEL_COMERCIAL where ID_PEDIDO = :P with lock"),
                   {{"P", pedido}});
    // Both states are compared, so neither the stored sale nor the new one can drift from the
    // origin between commands.
    if (linha) {
        const TDadosVenda origem = CarregarOrigemComercial(u, pedido);
        ConferirContextoOriginal(antes, origem);
        ConferirContextoOriginal(depois, origem);
        return;
    }
    // The link was there before this command but no origin was kept. The sale may have changed
    // since, so `antes` cannot be taken as the origin.
    if (!antes.IDCancelamentoFiscal.isEmpty()) Conflito(u"Vinculo antigo sem origem; requer analise comercial");
    // A card reversed after the conclusion counts as it was approved; one
    // reversed before it was never part of the concluded sale.
    const std::optional<TDadosVenda> concluida = CarregarVendaConcluida(u, antes.ID);
    // Binds to the kept sale or to `antes` without copying; both live until the function ends.
    const TDadosVenda& origem = concluida ? *concluida : antes;
    if (concluida) ConferirContextoOriginal(antes, origem);
    ConferirContextoOriginal(depois, origem);
    // Validated before the insert, since CarregarOrigemComercial runs the same validation and
    // would refuse the row later.
    const TVenda venda(origem);
    venda.ValidarConclusao();
    const QString dados = VendaParaJSON(origem);
    u.Executar(
        QStringLiteral("insert into TB_PDV_CANCEL_COMERCIAL (ID_PEDIDO, ID_VENDA, TERMINAL, REVISAO_ORIGEM, TOTAL, "
                       "TROCO, DADOS_ORIGINAIS, DADOS_HASH) values (:P, :V, :T, :R, :TOTAL, :TROCO, :DADOS, :HASH)"),
        {{"P", pedido},
         {"V", origem.ID},
         {"T", origem.Terminal},
         {"R", origem.Revisao},
         {"TOTAL", venda.Total()},
         {"TROCO", venda.Troco()},
         {"DADOS", dados},
         {"HASH", Sha256Hex(dados)}});
}

// Needs the origin row already registered and the document already published as cancelled. Validar
// meets the first by calling RegistrarOrigemComercial just before.
void ConcluirCancelamentoComercial(TUnidadeTrabalho& u, const TDadosVenda& depois,
                                   const TConfirmacaoCancelamentoNFCe& prova) {
    if (!u.Ativa() || depois.Estado != TEstadoVenda::evCancelada || depois.IDCancelamentoFiscal != prova.Pedido.ID ||
        depois.ID != prova.Pedido.IDVenda)
        Conflito(u"Conclusao exige transacao e prova do cancelamento da venda");
    // Only refused or cancelled payments pass; one in another state stops the conclusion before
    // anything is written here.
    for (const auto& p : depois.Pagamentos)
        if (p.Estado != TEstadoPagamento::epRecusado && p.Estado != TEstadoPagamento::epCancelado)
            Conflito(u"Pagamento ainda nao resolvido");
    const TDadosVenda origem = CarregarOrigemComercial(u, prova.Pedido.ID);
    const auto linha =
        u.Registro(QStringLiteral("select CONCLUIDA_EM from TB_PDV_CANCEL_COMERCIAL where ID_PEDIDO = :P "
                                  "with lock"),
                   {{"P", prova.Pedido.ID}});
    // CONCLUIDA_EM, read under lock, makes this a one-time step: a second call stops here instead
    // of recording the cash movement again.
    if (!linha || !linha->Nulo("CONCLUIDA_EM")) Conflito(u"Conclusao comercial ja registrada ou sem origem");
    const auto documento = u.Registro(QStringLiteral("select ESTADO from TB_PDV_FISCAL_DOCUMENTO where ID = :D"),
                                      {{"D", prova.Pedido.IDDocumento}});
    // Stricter than Validar, which also accepts an authorised document so that reversals can start
    // before the cancellation is published.
    if (!documento || documento->Texto("ESTADO") != u"CANCELADO")
        Conflito(u"Publique o cancelamento fiscal antes de concluir a venda");

    // The coupon is found by terminal and emission time, so an undefined key or one of another
    // terminal cannot lead to this sale's header.
    const TChaveLegada chave = LerChaveLegada(u, depois.ID);
    if (chave.ECF != depois.Terminal || !chave.Definida()) Conflito(u"Venda sem projecao comercial original");
    const auto cupom =
        u.Registro(QStringLiteral("select SITUACAO, CANCELADO, DFE_CHAVE, COO from TB_CUPOM where ECF = :E "
                                  "and DT_EMISSAO = :D with lock"),
                   {{"E", depois.Terminal}, {"D", chave.Emissao}});
    // The header must still be finished, not cancelled and hold the access key named in the proof.
    // The update below fills in cancellation data and does not touch SITUACAO or CANCELADO.
    if (!cupom || cupom->Texto("SITUACAO") != u"F" || cupom->Texto("CANCELADO") != u"N" ||
        cupom->Texto("DFE_CHAVE") != prova.Pedido.Chave)
        Conflito(u"Cabecalho comercial diverge da venda autorizada");

    // Uses the origin rather than `depois`, whose payments have already changed state. The
    // returned shift is stored in the origin row below, with zero written as null.
    const int turno = RegistrarMovimentoCancelamento(u, origem, prova.Pedido.ID, cupom->Inteiro("COO"), chave.Emissao);
    // The reply's message is cut to its first 300 characters. ENVIADO and SINCRONIZADO go back to
    // N together with the new data.
    u.Executar(
        QStringLiteral("update TB_CUPOM set DFE_CANC_CSTAT = :CSTAT, DFE_CANC_XMOTIVO = :MOTIVO, "
                       "DFE_CANC_NPROT = :NPROT, DFE_CANC_DHREGEVENTO = :DH, DFE_CANC_XML = :XML, ENVIADO = 'N', "
                       "SINCRONIZADO = 'N' where ECF = :E and DT_EMISSAO = :D"),
        {{"CSTAT", prova.Retorno.CStat},
         {"MOTIVO", prova.Retorno.Mensagem.left(300)},
         {"NPROT", prova.Pedido.ProtocoloCancelamento},
         {"DH", prova.Pedido.CanceladaEm},
         {"XML", prova.XML},
         {"E", depois.Terminal},
         {"D", chave.Emissao}});
    // Comes last and fills the column tested above, which closes the request.
    u.Executar(QStringLiteral("update TB_PDV_CANCEL_COMERCIAL set CONCLUIDA_EM = CURRENT_TIMESTAMP, ID_OPERADOR = :O, "
                              "MOTIVO = :M, ID_TURNO = :TURNO where ID_PEDIDO = :P"),
               {{"O", depois.OperadorCancelamento},
                {"M", depois.MotivoCancelamento},
                {"TURNO", NuloSeZero(turno)},
                {"P", prova.Pedido.ID}});
}

TValidadorCancelamentoComercialFireDAC::TValidadorCancelamentoComercialFireDAC(
    std::shared_ptr<IRegistroCancelamentoNFCe> registro, std::shared_ptr<ILeitorRetornoCancelamentoNFCe> leitor)
    : FRegistro(std::move(registro)), FLeitor(std::move(leitor)) {
    // Tests the members, because the parameters have been moved from by now. Validar can then use
    // both pointers without checking them.
    if (!FRegistro || !FLeitor) throw EArgumentNilException(QStringLiteral("Registro e leitor"));
}

// Reads the rows that lead to the queue entry first, then locks entry, document and request in
// that order, and only then reads the proof. Keep the lock order if a step is added; another order
// could deadlock with a transaction using this one.
void TValidadorCancelamentoComercialFireDAC::Validar(TUnidadeTrabalho& u, const TDadosVenda& antes,
                                                     const TDadosVenda& depois) {
    if (!u.Ativa()) Conflito(u"Coordenacao exige transacao da venda");
    if (antes.ID != depois.ID || antes.Terminal != depois.Terminal || !Concluida(antes) ||
        !ConcluidaOuCancelada(depois) || depois.IDCancelamentoFiscal.isEmpty())
        Conflito(u"Estorno coordenado exige venda concluida");
    const QString pedido = depois.IDCancelamentoFiscal;

    // This read and the next take no lock; they only find which queue entry to lock. The
    // document's entry is compared again once the document is locked.
    const auto cancelamento =
        u.Registro(QStringLiteral("select ID_DOCUMENTO from TB_PDV_CANCEL_NFCE where ID = :P"), {{"P", pedido}});
    if (!cancelamento) Conflito(u"Vinculo fiscal nao encontrado");
    const QString idDocumento = cancelamento->Texto("ID_DOCUMENTO");
    const auto vinculo = u.Registro(QStringLiteral("select ID_PENDENCIA from TB_PDV_FISCAL_DOCUMENTO where ID = :D"),
                                    {{"D", idDocumento}});
    if (!vinculo) Conflito(u"Vinculo fiscal nao encontrado");
    const QString pendencia = vinculo->Texto("ID_PENDENCIA");
    const auto fila = u.Registro(QStringLiteral("select ID_VENDA, ESTADO, RESERVADA_ATE from TB_PDV_FISCAL_PENDENCIA "
                                                "where ID = :P with lock"),
                                 {{"P", pendencia}});
    if (!fila) Conflito(u"Vinculo fiscal nao encontrado");
    // The reservation is compared with the database's clock, not the workstation's. One that runs
    // until 10:05 blocks at 10:04 and no longer blocks at 10:05 exactly.
    const auto agora = u.Registro(QStringLiteral("select CURRENT_TIMESTAMP as AGORA from RDB$DATABASE"));
    const bool reservada = !fila->Nulo("RESERVADA_ATE") && fila->DataHora("RESERVADA_ATE") > agora->DataHora("AGORA");
    if (fila->Texto("ID_VENDA") != depois.ID || fila->Texto("ESTADO") != u"CONCLUIDA" || reservada)
        Conflito(u"Pendencia fiscal em outro contexto ou em processamento");

    const auto documento = u.Registro(
        QStringLiteral(
            "select ID_PENDENCIA, ESTADO, CHAVE, CNPJ, AMBIENTE, PROTOCOLO, XML_AUTORIZADO, AUTORIZADO_EM, CSTAT "
            "from TB_PDV_FISCAL_DOCUMENTO where ID = :D with lock"),
        {{"D", idDocumento}});
    // Only the existence of the request row matters here; the select is made for its lock.
    if (!documento ||
        !u.Registro(QStringLiteral("select ID from TB_PDV_CANCEL_NFCE where ID = :P with lock"), {{"P", pedido}}))
        Conflito(u"Vinculo fiscal nao encontrado");
    // Read after the locks, so the request and document it is compared with cannot be changed by
    // another transaction before this one ends.
    const TConfirmacaoCancelamentoNFCe prova = FRegistro->ObterConfirmacao(u, pedido, *FLeitor);
    if (prova.Pedido.IDVenda != depois.ID || prova.Pedido.Terminal != depois.Terminal ||
        prova.Pedido.IDDocumento != idDocumento)
        Conflito(u"Prova fiscal pertence a outra venda");

    const QString estado = documento->Texto("ESTADO");
    const int cstat = documento->Inteiro("CSTAT");
    // A cancelled document must still hold its authorisation data: protocol, XML, time and a CSTAT
    // of 100 or 150. Code that publishes a cancellation must not overwrite them.
    if (documento->Texto("ID_PENDENCIA") != pendencia || (estado != u"AUTORIZADO" && estado != u"CANCELADO") ||
        documento->Texto("CHAVE") != prova.Pedido.Chave || documento->Texto("CNPJ") != prova.Pedido.CNPJ ||
        documento->Inteiro("AMBIENTE") != prova.Pedido.Ambiente ||
        documento->Texto("PROTOCOLO") != prova.Pedido.ProtocoloAutorizacao ||
        documento->Texto("XML_AUTORIZADO").trimmed().isEmpty() || documento->Nulo("AUTORIZADO_EM") ||
        (cstat != 100 && cstat != 150))
        Conflito(u"Documento diverge da autorizacao cancelada");
    // A queue entry can have several documents. Cancelling the sale while another one is still
    // authorised would leave a valid document without a sale.
    if (u.Registro(QStringLiteral("select first 1 ID from TB_PDV_FISCAL_DOCUMENTO where ID_PENDENCIA = :P and ID <> :D "
                                  "and ESTADO = 'AUTORIZADO'"),
                   {{"P", pendencia}, {"D", idDocumento}}))
        Conflito(u"Outra autorizacao da venda exige regularizacao");

    // The origin comes first, because the conclusion loads it. A sale that is still concluded
    // stops after this step.
    RegistrarOrigemComercial(u, pedido, antes, depois);
    if (depois.Estado == TEstadoVenda::evCancelada) ConcluirCancelamentoComercial(u, depois, prova);
}

TDadosVenda LocalizarVendaDoDocumento(BancoDados::TConexao& conexao, int terminal, const QDateTime& emissao,
                                      const std::function<TDadosVenda(const QString&)>& carregar) {
    QString id;
    {
        // The block ends this unit of work before `carregar` runs on the sale found.
        TUnidadeTrabalho u(conexao, nullptr);
        // Two rows are enough to tell a single match from an ambiguous one.
        const auto vendas = u.Linhas(
            QStringLiteral("select first 2 ID from TB_PDV_VENDA where LEGADO_ECF = :E and LEGADO_EMISSAO = :D"),
            {{"E", terminal}, {"D", emissao}});
        if (vendas.size() > 1) throw EInvalidOpException(QStringLiteral("Documento vinculado a mais de uma venda"));
        if (vendas.isEmpty()) {
            // Legacy rows keep a tenth of a millisecond the key does not carry.
            const QDateTime ate = emissao.addMSecs(1);
            // The window is one millisecond wide: for a key of 10:15:30.000 it accepts
            // 10:15:30.0004 and refuses 10:15:30.001. A historic document counts only with a
            // cancellation record joined to it.
            const bool historico =
                u.Registro(QStringLiteral("select first 1 H.ID from TB_PDV_DOCUMENTO_HIST H join TB_PDV_CANCEL_HIST C "
                                          "on C.ID_DOCUMENTO = H.ID where H.TERMINAL = :E and H.EMISSAO_ORIGINAL >= :D "
                                          "and H.EMISSAO_ORIGINAL < :ATE"),
                           {{"E", terminal}, {"D", emissao}, {"ATE", ate}})
                    .has_value();
            const bool ativo =
                u.Registro(QStringLiteral("select first 1 ECF from TB_CUPOM where ECF = :E and DT_EMISSAO >= :D "
                                          "and DT_EMISSAO < :ATE and SITUACAO = 'F' and CANCELADO = 'N'"),
                           {{"E", terminal}, {"D", emissao}, {"ATE", ate}})
                    .has_value();
            if (!historico && !ativo)
                throw EInvalidOpException(
                    QStringLiteral("Documento sem venda nativa ou origem historica concluida ativa"));
            return {};
        }
        id = vendas.first().Texto("ID");
    }
    return carregar(id);
}

} // namespace Kestro::PDV::Vendas
