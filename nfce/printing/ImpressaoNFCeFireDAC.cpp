/*
 * Finds the fiscal document a sale has to print and keeps the state of its DANFE print in the
 * database. The caller reads the document, passes it to Iniciar to take a reservation, prints, and
 * then ends the reservation with Confirmar or RegistrarFalha. The reservation rows are handled by
 * TReservasImpressao; the code here adds which documents may print and the offline marks on the
 * document. Pendentes lists the sales due for printing, after making uncertain the prints whose
 * reservation ran out. At start-up the reservations of an earlier run can be ended together with
 * those of the queue.
 */
#include "nfce/printing/ImpressaoNFCeFireDAC.h"

#include "foundation/core/PontoFalha.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/queue/ApoioArmazenamento.h"
#include "nfce/queue/FilaFiscal.h"
#include "nfce/queue/ProcessarEmissaoFila.h"
#include "nfce/printing/ReservasImpressaoFireDAC.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Fiscal {

using namespace BancoDados;
using Vendas::TUnidadeTrabalho;

namespace {

// Shared by the whole process, so the notice about the missing stock capture is logged once and
// not at each offline print.
std::atomic_bool GCapturaEstoqueImpressaoRegistrada{false};

// The type is stored with the reservation, and Confirmar gets it back to decide whether the
// offline confirmation has to be marked.
QString TipoDe(const TDocumentoImpressaoNFCe& d) {
    return d.Offline ? QStringLiteral("CONTINGENCIA") : QStringLiteral("AUTORIZADA");
}

} // namespace

// Holds the options and the reservation store. Its Documento works inside a unit of work it is
// given, so the public read and the check made by Iniciar under lock use the same rules.
class TImpressaoNFCeFireDAC::TImpl {
public:
    TImpl(std::shared_ptr<TConexao> conexao, TOpcoesImpressaoNFCe opcoes)
        : Opcoes(std::move(opcoes)), Reservas(std::move(conexao), TabelasImpressaoFila) {}

    TOpcoesImpressaoNFCe Opcoes;
    TReservasImpressao Reservas;

    TDocumentoImpressaoNFCe Documento(TUnidadeTrabalho& u, const QString& venda, int terminal);
    // Prints of the terminal left IMPRIMINDO made uncertain: those past their
    // reservation, or every one (`todas`, the dead copy's).
    int ExpirarInterrompidas(int terminal, bool todas) {
        return Reservas.ExpirarInterrompidas(
            QStringLiteral("exists (select 1 from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P on P.ID = "
                           "D.ID_PENDENCIA join TB_PDV_VENDA V on V.ID = P.ID_VENDA where D.ID = I.ID_DOCUMENTO and "
                           "V.TERMINAL = :T)"),
            terminal, todas);
    }
};

TImpressaoNFCeFireDAC::TImpressaoNFCeFireDAC(std::shared_ptr<TConexao> conexao, TOpcoesImpressaoNFCe opcoes) {
    // Checked before the pointer is moved on, so a null connection fails here and not at the first
    // use.
    if (!conexao)
        throw EArgumentNilException(QStringLiteral("Conexao"));
    FImpl = std::make_unique<TImpl>(std::move(conexao), std::move(opcoes));
}

// Defined here because the unique pointer needs the complete TImpl to delete it.
TImpressaoNFCeFireDAC::~TImpressaoNFCeFireDAC() = default;

// Requires exactly one usable document. No row, a row without what the print needs, and more than
// one row each raise EImpressaoNFCe.
TDocumentoImpressaoNFCe TImpressaoNFCeFireDAC::TImpl::Documento(TUnidadeTrabalho& u, const QString& venda,
                                                                int terminal) {
    // The sale's documents that are authorised, or offline and still open,
    // and that no substitute replaced.
    const auto linhas = u.Linhas(
        QStringLiteral("select D.ID, D.CHAVE, D.PROTOCOLO, D.XML_AUTORIZADO, D.XML_PREPARADO, D.TP_EMISSAO, D.ESTADO "
                       "from TB_PDV_FISCAL_PENDENCIA P join TB_PDV_VENDA V on V.ID = P.ID_VENDA "
                       "join TB_PDV_FISCAL_DOCUMENTO D on D.ID_PENDENCIA = P.ID "
                       "where P.ID_VENDA = :V and V.TERMINAL = :T and V.ESTADO = 'CONCLUIDA' and (D.ESTADO = "
                       "'AUTORIZADO' or (D.TP_EMISSAO = 9 and D.ESTADO in ('PREPARADO', 'TRANSMITINDO', "
                       "'DESCONHECIDO'))) and not ") +
            DocumentoSubstituido(u"D") + QStringLiteral(" order by D.ID"),
        {{"V", venda}, {"T", terminal}});
    if (linhas.isEmpty())
        throw EImpressaoNFCe(QStringLiteral("Documento principal nao autorizado neste terminal"));
    const TRegistro& r = linhas.first();
    TDocumentoImpressaoNFCe d;
    d.ID = r.Texto("ID");
    d.Venda = venda;
    d.Terminal = terminal;
    d.Chave = r.Texto("CHAVE");
    d.Protocolo = r.Texto("PROTOCOLO");
    // A null emission type is read as 0, which is different from the offline type.
    d.TipoEmissao = r.Nulo("TP_EMISSAO") ? 0 : r.Inteiro("TP_EMISSAO");
    // A note issued offline stops being offline once it is authorised: type 9 in state PREPARADO
    // prints XML_PREPARADO, while type 9 in state AUTORIZADO prints XML_AUTORIZADO and must have a
    // protocol.
    d.Offline = d.TipoEmissao == TipoEmissaoOffline && r.Texto("ESTADO") != EstadoDocumentoFiscal::Autorizado;
    d.XML = r.Texto(d.Offline ? "XML_PREPARADO" : "XML_AUTORIZADO");
    // An offline note has no protocol yet, so the protocol is required only of the authorised
    // ones. The key must have its 44 characters in both cases.
    if (d.XML.isEmpty() || d.Chave.size() != 44 || (!d.Offline && d.Protocolo.isEmpty()))
        throw EImpressaoNFCe(QStringLiteral("Autorizacao sem XML, chave ou protocolo"));
    if (linhas.size() > 1)
        throw EImpressaoNFCe(QStringLiteral("Documento autorizado ambiguo"));
    return d;
}

TDocumentoImpressaoNFCe TImpressaoNFCeFireDAC::Documento(const QString& venda, int terminal) {
    return FImpl->Reservas.Leitura([&](TUnidadeTrabalho& u) { return FImpl->Documento(u, venda, terminal); });
}

bool TImpressaoNFCeFireDAC::ConsultarPedido(const TDocumentoImpressaoNFCe& documento,
                                            const TPedidoImpressaoNFCe& pedido, TResultadoImpressaoNFCe& resultado) {
    return FImpl->Reservas.ConsultarPedido(documento, pedido, resultado);
}

void TImpressaoNFCeFireDAC::AdiarPreparo(const TDocumentoImpressaoNFCe& documento, const QString& erro) {
    FImpl->Reservas.AdiarPreparo(documento, erro);
}

TResultadoImpressaoNFCe TImpressaoNFCeFireDAC::Iniciar(const TDocumentoImpressaoNFCe& documento,
                                                       const TPedidoImpressaoNFCe& pedido,
                                                       TReservaImpressaoNFCe& reserva) {
    // Checked before the transaction opens, so a request for another document takes no lock.
    TReservasImpressao::ExigirPedidoDoDocumento(documento, pedido);
    const TResultadoImpressaoNFCe resultado =
        FImpl->Reservas.EmTransacaoPropria([&](TUnidadeTrabalho& u) -> TResultadoImpressaoNFCe {
            // Lock order: the document, then its reservation row.
            if (!u.Registro(QStringLiteral("select ID from TB_PDV_FISCAL_DOCUMENTO where ID = :D with lock"),
                            {{"D", documento.ID}}))
                throw EImpressaoNFCe(QStringLiteral("Documento fiscal nao encontrado"));
            // The document was read by the caller before the lock. It is read again under it and
            // compared, because in between it may have been authorised or replaced, and the print
            // would then show outdated content.
            TReservasImpressao::ExigirMesmoDocumento(FImpl->Documento(u, pedido.Venda, pedido.Terminal), documento);
            const QString tipo = TipoDe(documento);

            TResultadoImpressaoNFCe resposta;
            TReservaImpressaoNFCe nova;
            // With no reservation taken, the answer is returned as it is: the caller's reserva
            // stays unchanged and no offline mark is written.
            if (!FImpl->Reservas.Reservar(u, documento, pedido, tipo, resposta, nova))
                return resposta;
            // The key starts with the state code, and 42 is Santa Catarina. The capture runs in
            // this same transaction, so if it throws, the reservation is not kept either.
            if (documento.Offline && documento.Chave.startsWith(u"42")) {
                if (FImpl->Opcoes.CapturarEstoqueImpressaoSC)
                    FImpl->Opcoes.CapturarEstoqueImpressaoSC(u, pedido.Chave);
                else
                    RegistrarUmaVez(
                        GCapturaEstoqueImpressaoRegistrada,
                        QStringLiteral("Captura do estoque SC da impressao offline indisponivel nesta versao"));
            }
            // The null condition keeps the time of the first offline print; a reprint does not
            // move it.
            if (documento.Offline)
                u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set IMPRESSAO_OFFLINE_EM = current_timestamp "
                                          "where ID = :D and IMPRESSAO_OFFLINE_EM is null"),
                           {{"D", documento.ID}});
            // Handed over only after the steps above have passed, so an exception in any of them
            // leaves the caller's reservation as it was.
            reserva = nova;
            return resposta;
        });
    // Reached after the transaction has ended, so a failure injected at this point finds the
    // reservation already stored.
    if (resultado.Situacao == ipIniciada)
        PontoFalha("danfe.reserva_tomada");
    return resultado;
}

void TImpressaoNFCeFireDAC::Confirmar(const TReservaImpressaoNFCe& reserva) {
    // The mark on the document is written by the callback while the reservation is being
    // concluded. It applies to contingency prints alone and keeps the first confirmation time.
    FImpl->Reservas.Concluir(reserva, true, {}, [&](TUnidadeTrabalho& u, const QString& tipo) {
        if (tipo == u"CONTINGENCIA")
            u.Executar(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set IMPRESSAO_OFFLINE_CONF_EM = "
                                      "current_timestamp where ID = :D and IMPRESSAO_OFFLINE_CONF_EM is null"),
                       {{"D", reserva.Documento}});
    });
    PontoFalha("danfe.impressao_confirmada");
}

void TImpressaoNFCeFireDAC::RegistrarFalha(const TReservaImpressaoNFCe& reserva, const QString& erro) {
    // Ends the reservation with the error text. No callback is passed, so the document row gets no
    // mark from here.
    FImpl->Reservas.Concluir(reserva, false, erro);
    PontoFalha("danfe.falha_registrada");
}

int TImpressaoNFCeFireDAC::ExpirarInstanciaAnterior(int terminal) {
    // Passing true takes in reservations that are still within their time, so it is meant for when
    // the earlier run is known to be dead; a print in progress would be made uncertain too.
    return FImpl->ExpirarInterrompidas(terminal, true);
}

QStringList TImpressaoNFCeFireDAC::Pendentes(int terminal) {
    (void)FImpl->ExpirarInterrompidas(terminal, false);
    // Returns at most ten sales, oldest print first, with the document ID settling ties. Offline
    // notes are listed only in state PREPARADO, which is narrower than Documento: one being
    // transmitted can be printed on request but is not offered here.
    return FImpl->Reservas.Leitura([&](TUnidadeTrabalho& u) {
        // Sales of the integration web service are printed by that service.
        const auto linhas = u.Linhas(
            QStringLiteral("select first 10 V.ID from TB_PDV_FISCAL_IMPRESSAO I join TB_PDV_FISCAL_DOCUMENTO D on "
                           "D.ID = I.ID_DOCUMENTO join TB_PDV_FISCAL_PENDENCIA P on P.ID = D.ID_PENDENCIA join "
                           "TB_PDV_VENDA V on V.ID = P.ID_VENDA where I.ESTADO = 'PENDENTE' and I.PROXIMA_EXECUCAO "
                           "<= current_timestamp and V.TERMINAL = :T and ") +
                VendaAdmiteFila() +
                QStringLiteral(" and (D.ESTADO = 'AUTORIZADO' or (D.TP_EMISSAO = 9 and D.ESTADO = 'PREPARADO')) and "
                               "not ") +
                DocumentoSubstituido(u"D") + QStringLiteral(" order by I.CRIADA_EM, I.ID_DOCUMENTO"),
            {{"T", terminal}});
        QStringList vendas;
        for (const TRegistro& r : linhas)
            vendas << r.Texto("ID");
        return vendas;
    });
}

// Returns how many reservations were ended, those of the queue plus those of the prints. A failure
// in the print part is logged and counts as 0, so the queue's result is still returned; an
// exception from the queue part is not caught here.
int ExpirarReservasInstanciaAnterior(BancoDados::TConexao& conexao, int terminal) {
    const int filas = ExpirarReservasFilaInstanciaAnterior(conexao, terminal);
    int impressoes = 0;
    // The temporary object gets the connection through a pointer whose deleter does nothing, so
    // destroying it does not destroy the caller's connection.
    try {
        // The connection is the caller's.
        TImpressaoNFCeFireDAC impressao(std::shared_ptr<BancoDados::TConexao>(&conexao, [](BancoDados::TConexao*) {}));
        impressoes = impressao.ExpirarInstanciaAnterior(terminal);
    } catch (const Exception& e) {
        RegistrarFalhaRecuperacao(QStringLiteral("Impressoes DANFE de uma execucao anterior encerrada"), e);
    }
    return filas + impressoes;
}

} // namespace Kestro::PDV::Fiscal
