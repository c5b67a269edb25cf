/*
 * Builds the callbacks that ConferirConflito562 receives for a sale rejected with 562, backed by
 * the NF-e component and the fiscal database. The callbacks share one evidence record: the
 * protocol query fills its first half, the check of the XML on disk compares the file with that
 * and fills the second, and the link is written from the second half. The link therefore depends
 * on the proof, and the proof on the query. ConfirmarVinculo562 runs the same check with the query
 * requested and turns a false result into an error.
 */
#include "nfce/corrections/ConflitoNumeracaoKac.h"

#include <QFileInfo>

#include "foundation/core/Excecao.h"
#include "nfce/document/TextoXml.h"
#include "nfce/corrections/ConferenciaConflito562.h"
#include "nfce/corrections/Consultas562FireDAC.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"

namespace Kestro::PDV::Fiscal::Correcoes {
namespace {

// Empties the component's shared note list on entry and on each way out of the scope, early
// returns and exceptions included, so one check does not read another's notes.
struct TLimparNotas {
    TNotasFiscais& Notas;
    explicit TLimparNotas(TNotasFiscais& notas) : Notas(notas) { Notas.Clear(); }
    ~TLimparNotas() { Notas.Clear(); }
};

// What the query's protocol and the proven file said, between the steps of
// one check.
struct TEvidencia562 {
    QString ChaveProtocolo, ProtocoloConsulta, DigestConsulta;
    QString ProtocoloArquivo, MotivoArquivo;
    QDateTime RecebidoArquivo;
};

// The component is captured by reference and must outlive the returned callbacks; the connection
// and the evidence are kept alive by the shared pointers inside the lambdas.
TOperacoesConflito562 OperacoesKac(const std::shared_ptr<BancoDados::TConexao>& conexao, TKacNFe& componente,
                                   const QString& venda, const QString& motivo, int terminal, int operador) {
    auto evidencia = std::make_shared<TEvidencia562>();
    TOperacoesConflito562 op;
    op.ConsultarProtocolo = [&componente, evidencia](const QString& chave) {
        *evidencia = {};
        TNFeConsulta& consulta = componente.WebServices().Consulta();
        // Emptied first so that the fields read below do not come from an earlier query. The
        // return value of Consultar is dropped; the outcome travels in r.CStat.
        consulta.Clear();
        (void)componente.Consultar(chave);
        const NFe::TProcDFe& prot = consulta.protNFe();
        evidencia->ChaveProtocolo = NFe::ApenasNumeros(prot.chDFe);
        evidencia->ProtocoloConsulta = prot.nProt.trimmed();
        evidencia->DigestConsulta = prot.digVal.trimmed();
        TRetornoFiscal r;
        // Taken from the answer and not from the `chave` that was asked, so that comparing the
        // two, as ConcluirConsulta562 does, can reveal an answer about another key.
        r.Chave = evidencia->ChaveProtocolo;
        r.CStat = consulta.cStat;
        r.XML = QString::fromUtf8(consulta.RetWS);
        r.Protocolo = consulta.Protocolo.isEmpty() ? evidencia->ProtocoloConsulta : consulta.Protocolo;
        r.Mensagem = consulta.XMotivo;
        r.RecebidoEm = consulta.DhRecbto;
        return r;
    };
    op.ReemitirPorChaveDeOutroCupom = [conexao, venda](const TSituacaoConflito562& s, const TRetornoFiscal& r) {
        return ReemitirPorChaveDeOutroCupom(*conexao, venda, s.Pendencia, s.Documento, s.Divergente, r.Protocolo,
                                            s.Versao);
    };
    op.XMLAutorizadoComprovado = [&componente, evidencia](const TSituacaoConflito562& s,
                                                          const TRetornoFiscal&) -> QString {
        // Characters 7 to 20 of the key are the issuer's CNPJ: mid(6, 14) skips two digits of
        // state and four of year and month.
        const QString pasta =
            componente.Configuracoes().Arquivos().GetPathNFe(s.Emissao, s.Divergente.mid(6, 14), {}, 65);
        const QString arquivo = pasta + QLatin1Char('/') + s.Divergente + QStringLiteral("-nfe.xml");
        // An empty result means "not proven". A missing file, one that fails to load and one with
        // more than a single note all end that way.
        if (!QFileInfo::exists(arquivo))
            return {};
        TNotasFiscais& notas = componente.NotasFiscais();
        const TLimparNotas limpar(notas);
        try {
            if (!notas.LoadFromFile(arquivo) || notas.Count() != 1)
                return {};
        } catch (const std::exception&) {
            return {};
        }
        NotaFiscal& nota = notas.Items(0);
        const NFe::TNFe& nfe = nota.NFe();
        const QString protocolo = nfe.procNFe.nProt.trimmed();
        const QString digest = nfe.signature.DigestValue.trimmed();
        // The query's protocol must name this key and this very file.
        if (nfe.infNFe.ID != QStringLiteral("NFe") + s.Divergente || evidencia->ChaveProtocolo != s.Divergente ||
            evidencia->ProtocoloConsulta.isEmpty() || evidencia->ProtocoloConsulta != protocolo ||
            evidencia->DigestConsulta.isEmpty() || evidencia->DigestConsulta != digest || !nota.VerificarAssinatura())
            return {};
        // Written only once the comparisons above have passed. Until then these fields stay blank,
        // as the query left them, and VincularChave562 refuses a blank protocol.
        evidencia->ProtocoloArquivo = protocolo;
        evidencia->MotivoArquivo = nfe.procNFe.xMotivo;
        evidencia->RecebidoArquivo = nfe.procNFe.dhRecbto;
        // The text is put in the result before `limpar` empties the list that holds `nota`.
        return nota.XMLOriginal();
    };
    op.Vincular = [conexao, evidencia, venda, motivo, terminal,
                   operador](const TSituacaoConflito562& s, const TRetornoFiscal&, const QString& xmlAutorizado) {
        TRetornoFiscal r;
        // VincularChave562 accepts no other type or status. Protocol, time and message come from
        // the proven file.
        r.Tipo = rfAutorizado;
        r.CStat = 100;
        r.Chave = s.Divergente;
        r.XML = xmlAutorizado;
        r.Protocolo = evidencia->ProtocoloArquivo;
        r.RecebidoEm = evidencia->RecebidoArquivo;
        r.Mensagem = evidencia->MotivoArquivo;
        TConsultas562FireDAC(conexao).VincularChave562(venda, s.Documento, s.Chave, s.XMLPreparado, motivo, s.Versao,
                                                       terminal, operador, r);
    };
    return op;
}

} // namespace

bool ConferirConflito562Kac(const std::shared_ptr<BancoDados::TConexao>& conexao, TKacNFe& componente,
                            const QString& venda, const QString& motivo, int terminal, int operador, bool comConsulta) {
    const TLimparNotas limpar(componente.NotasFiscais());
    return ConferirConflito562(conexao, venda, componente.Configuracoes().WebServices().AmbienteCodigo(), operador,
                               comConsulta, OperacoesKac(conexao, componente, venda, motivo, terminal, operador));
}

void ConfirmarVinculo562(const std::shared_ptr<BancoDados::TConexao>& conexao, TKacNFe& componente,
                         const QString& venda, const QString& motivo, int terminal, int operador) {
    // Checked here so that nobody unidentified sets off a query to the tax authority.
    if (operador < 1)
        throw EDocumentoFiscal(QStringLiteral("Operador obrigatorio"));
    if (!ConferirConflito562Kac(conexao, componente, venda, motivo, terminal, operador, true))
        throw EDocumentoFiscal(QStringLiteral("Venda sem conflito de chave pendente"));
}

} // namespace Kestro::PDV::Fiscal::Correcoes
