/*
 * Builds the corrected XML of a rejected NFC-e on the fiscal component and returns its identifier
 * and signed text, storing nothing. PrepararCorrecaoXML chooses between a supplied file and a
 * revision of totals; the totals and card 392 routes share PrepararXMLCorrigido, and rejection 704
 * has its own route that renews the emission date. Each route checks the stored document, changes
 * the loaded model, signs and validates it, then compares the result with the registered identity.
 * The component's document list and emission form are shared state, so two preparations must not
 * overlap on one component.
 */
#include "nfce/corrections/PreparacaoXMLCorrigido.h"

#include "foundation/core/Excecao.h"
#include "foundation/log/RegistroLog.h"
#include "nfce/corrections/GuardasCorrecaoXML.h"
#include "nfce/corrections/IdentidadeRestauracaoNFCe.h"
#include "nfce/corrections/PedidoCorrecaoTotais.h"
#include "nfce/corrections/RestauracaoXMLLegado.h"
#include "nfce/legacy/ConferenciaXMLLegado.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"

namespace Kestro::PDV::Fiscal::Correcoes {
namespace {

namespace E = EstadoDocumentoFiscal;

[[noreturn]] void Recusar(const QString& mensagem) { throw EPreparacaoNFCe(mensagem); }

// The instant to the second: the XML's time with its offset against the stored one.
qint64 Segundos(const QDateTime& d) { return d.isValid() ? d.toSecsSinceEpoch() : 0; }

// Called outside ComoPreparacao, so a null component leaves as EArgumentNilException and not as a
// preparation refusal.
TKacNFe& Exigir(TKacNFe* componente) {
    if (!componente)
        throw EArgumentNilException(QStringLiteral("Configurado"));
    return *componente;
}

// The component for one preparation: NFC-e of the document's emission form,
// without documents; afterwards the form restored and, when asked, the one
// document it held loaded back.
class TComponentePreparado {
public:
    TComponentePreparado(TKacNFe& componente, int tipoEmissao, const QString& recusaMultiplas)
        : FComponente(componente), FForma(componente.Configuracoes().Geral().FormaEmissao) {
        TNotasFiscais& notas = componente.NotasFiscais();
        // An empty message means the caller does not mind what is loaded: documents held by the
        // component are then dropped and not reloaded afterwards.
        if (!recusaMultiplas.isEmpty()) {
            // Refuses before anything is changed. A constructor that throws gets no destructor
            // call, so nothing would put the component back.
            if (notas.Count() > 1)
                Recusar(recusaMultiplas);
            // The text must be copied before Clear below removes the document it belongs to.
            if (notas.Count() == 1)
                FMantida = notas.Items(0).XMLOriginal();
        }
        componente.Configuracoes().Geral().SetModeloDF(NFe::moNFCe);
        componente.Configuracoes().Geral().FormaEmissao =
            tipoEmissao == TipoEmissaoOffline ? NFe::teOffLine : NFe::teNormal;
        notas.Clear();
    }
    ~TComponentePreparado() {
        TNotasFiscais& notas = FComponente.NotasFiscais();
        notas.Clear();
        if (!FMantida.isEmpty()) {
            // An exception leaving a destructor would end the program, so a failed reload is only
            // logged and the component stays without its document.
            try {
                (void)notas.LoadFromString(FMantida);
            } catch (const std::exception& e) {
                Infraestrutura::RegistrarLogNFCe(QStringLiteral("Documento do componente nao recarregado apos a "
                                                                "correcao: ") +
                                                 MensagemExcecao(e));
            }
        }
        // Restored last, after the reload, so the form found at the start prevails.
        FComponente.Configuracoes().Geral().FormaEmissao = FForma;
    }
    // A copy would clear the list and restore the form a second time, possibly while the first is
    // still in use.
    TComponentePreparado(const TComponentePreparado&) = delete;
    TComponentePreparado& operator=(const TComponentePreparado&) = delete;

    // The text loaded as the only document, or nothing.
    NotaFiscal* Carregar(const QString& xml) {
        TNotasFiscais& notas = FComponente.NotasFiscais();
        // Clears the list first, so the count below speaks of this text alone. The pointer
        // returned refers to an item of that list and must not be used after another Carregar.
        notas.Clear();
        try {
            if (!notas.LoadFromString(xml) || notas.Count() != 1)
                return nullptr;
        } catch (const std::exception&) {
            return nullptr;
        }
        return &notas.Items(0);
    }

private:
    TKacNFe& FComponente;
    NFe::TKacTipoEmissao FForma;
    QString FMantida;
};

void ValidarIdentidade(const QString& xml, const TDocumentoFiscal& d) {
    // The protocol goes empty because these documents have none registered; an XML that carries
    // one still meets the authorisation check.
    ValidarRestauracaoNFCe(xml, d.CNPJ, d.Ambiente, QString(), d.Chave, d.Serie, d.Numero);
}

// Checks 1, 3 to 6 of the stored XML (check 2 belongs to the caller) and
// leaves it loaded.
NotaFiscal& ConferirXMLArmazenado(TKacNFe& componente, TComponentePreparado& preparo, const TDocumentoFiscal& d,
                                  const std::function<void()>& conferirRejeicao) {
    if (d.Estado != E::Rejeitado || d.Reconstruir || !d.Protocolo.isEmpty() || !d.XMLAutorizado.isEmpty())
        Recusar(QStringLiteral("Correcao exige documento rejeitado sem autorizacao"));
    // Runs once the document is known to be rejected and unauthorised, so the caller's test only
    // has to judge the rejection code.
    conferirRejeicao();
    if ((d.Ambiente != 1 && d.Ambiente != 2) ||
        d.Ambiente != componente.Configuracoes().WebServices().AmbienteCodigo() ||
        (d.TipoEmissao != TipoEmissaoNormal && d.TipoEmissao != TipoEmissaoOffline))
        Recusar(QStringLiteral("Ambiente ou tipo de emissao diverge da correcao"));
    ValidarIdentidade(d.XMLPreparado, d);
    NotaFiscal* nota = preparo.Carregar(d.XMLPreparado);
    if (!nota)
        Recusar(QStringLiteral("Correcao exige uma unica NFC-e original"));
    const NFe::TNFe& nfe = nota->NFe();
    const bool offline = d.TipoEmissao == TipoEmissaoOffline;
    // Instants are compared, not texts: 10:00 at -03:00 equals 13:00 UTC, and fractions of a
    // second are ignored. The contingency start and its reason are compared only for an offline
    // document.
    if (nfe.signature.DigestValue.trimmed().isEmpty() || nfe.signature.SignatureValue.trimmed().isEmpty() ||
        nfe.Ide.cNF != d.CNF || Segundos(nfe.Ide.dEmi) != Segundos(d.Emissao) ||
        (nfe.Ide.tpEmis == NFe::teOffLine) != offline ||
        (offline && (Segundos(nfe.Ide.dhCont) != Segundos(d.InicioContingencia) || nfe.Ide.xJust != d.Justificativa)))
        Recusar(QStringLiteral("XML original diverge da identidade ou assinatura registrada"));
    return *nota;
}

// Signature, schema and the local rules; the rules' errors as one refusal.
// `emitidaEm`: a correction that keeps the NFC-e's emission is judged by the
// rules as they stood when it was issued. A late one is still corrected: the
// authority's 704 at the send leads to the date regularisation, after its 217.
void AssinarEValidar(NotaFiscal& nota, const QDateTime& emitidaEm = {}) {
    // Signing comes after the last change to the model, because a later edit would no longer match
    // the signature.
    nota.Assinar();
    nota.Validar();
    if (!(emitidaEm.isValid() ? nota.ValidarRegrasdeNegocios(emitidaEm) : nota.ValidarRegrasdeNegocios()))
        Recusar(nota.ErroRegrasdeNegocios());
}

// Any failure of the project's exceptions leaves as a preparation refusal.
template <typename F>
TXMLPreparadoFiscal ComoPreparacao(F&& preparar) {
    try {
        return preparar();
    } catch (const EPreparacaoNFCe&) {
        // Passes a refusal on untouched; this handler has to precede the general one, which builds
        // a new exception from the message alone.
        throw;
    } catch (const Exception& e) {
        throw EPreparacaoNFCe(e.Mensagem());
    }
}

} // namespace

void CarregarIdentidadeXMLOriginal(TKacNFe* componente, TDocumentoFiscal& d) {
    TKacNFe& c = Exigir(componente);
    ValidarIdentidade(d.XMLPreparado, d);
    TNotasFiscais& notas = c.NotasFiscais();
    // Empties the list on every way out, exceptions included. Unlike TComponentePreparado, it does
    // not reload what the component held before.
    struct TLimpar {
        TNotasFiscais& N;
        ~TLimpar() { N.Clear(); }
    } limpar{notas};
    notas.Clear();
    bool uma = false;
    try {
        uma = notas.LoadFromString(d.XMLPreparado) && notas.Count() == 1;
    } catch (const std::exception&) {
        uma = false;
    }
    if (!uma)
        throw EDocumentoFiscal(QStringLiteral("Correcao exige XML original completo"));
    const NFe::TIde& ide = notas.Items(0).NFe().Ide;
    // The document is written only after all checks, so a failure leaves it as it was. These are
    // the fields ConferirXMLArmazenado later compares with the same XML. They are copied here
    // because `ide` refers to the loaded note, which is cleared on return.
    d.CNF = ide.cNF;
    d.Emissao = ide.dEmi;
    d.InicioContingencia = ide.dhCont;
    d.Justificativa = ide.xJust;
}

TXMLPreparadoFiscal PrepararCorrecaoXML(TKacNFe* componente, const TDocumentoFiscal& d, const QString& arquivo,
                                        Currency total) {
    return arquivo.isEmpty() ? PrepararCorrecaoTotaisXML(componente, d, total)
                             : PrepararCorrecaoPorArquivo(componente, d, arquivo, total);
}

TXMLPreparadoFiscal PrepararCorrecaoPorArquivo(TKacNFe* componente, const TDocumentoFiscal& d, const QString& arquivo,
                                               Currency total) {
    TKacNFe& c = Exigir(componente);
    TComponentePreparado preparo(c, d.TipoEmissao, QString());
    // The result holds its own strings, so it survives the clearing of the component when
    // `preparo` ends.
    return ComoPreparacao([&] {
        (void)ConferirXMLArmazenado(c, preparo, d, [&] {
            // Only offline documents come through: type 9 with 610 is accepted, type 9 with 539 is
            // refused, and so is any type 1.
            if (!CorrecaoOfflinePermitida(d.TipoEmissao, d.CStat))
                Recusar(QStringLiteral("Correcao por arquivo exige rejeicao de NFC-e offline, sem duplicidade ou "
                                       "consumo indevido"));
        });
        // The file is compared with the stored XML before it is loaded, and the signed result
        // again below, since the revision of totals and the signature have changed the text in
        // between.
        ValidarCorrecaoOffline(d.XMLPreparado, arquivo);
        // Replaces the stored note in the component, which is why the reference returned by the
        // check above is discarded.
        NotaFiscal* nota = preparo.Carregar(arquivo);
        if (!nota)
            Recusar(QStringLiteral("Arquivo deve conter uma unica NFC-e offline"));
        RevisarTotaisNFe(&nota->NFe(), total);
        AssinarEValidar(*nota);
        const TXMLPreparadoFiscal r{nota->NumID(), nota->XMLOriginal()};
        if (d.TipoEmissao == TipoEmissaoOffline)
            ValidarCorrecaoOffline(d.XMLPreparado, r.XML);
        ValidarIdentidade(r.XML, d);
        if (!nota->VerificarAssinatura())
            Recusar(QStringLiteral("Assinatura da correcao invalida: ") + nota->ErroValidacao());
        // An unchanged text would register a correction that corrects nothing.
        if (r.XML == d.XMLPreparado)
            Recusar(QStringLiteral("Nao ha correcao para registrar"));
        return r;
    });
}

TXMLPreparadoFiscal PrepararCorrecaoTotaisXML(TKacNFe* componente, const TDocumentoFiscal& d, Currency total) {
    // The empty callback selects the revision of totals in the shared routine.
    return PrepararXMLCorrigido(componente, d, {}, total, false);
}

TXMLPreparadoFiscal PrepararCorrecaoCartao392(TKacNFe* componente, const TDocumentoFiscal& d,
                                              const TAplicarDadosCartao& cartao, bool somenteConferir) {
    // An empty callback has to be refused here, otherwise the shared routine would take the totals
    // route. The zero total passed below is not read when a callback is present.
    if (!cartao || !PodeCorrigir392(d))
        Recusar(QStringLiteral("Conferencia de cartao exige NFC-e normal rejeitada por 392"));
    return PrepararXMLCorrigido(componente, d, cartao, Currency(), somenteConferir);
}

TXMLPreparadoFiscal PrepararXMLCorrigido(TKacNFe* componente, const TDocumentoFiscal& d,
                                         const TAplicarDadosCartao& cartao, Currency total, bool somenteConferir) {
    TKacNFe& c = Exigir(componente);
    TComponentePreparado preparo(c, d.TipoEmissao,
                                 QStringLiteral("Correcao exige componente fiscal sem multiplas notas carregadas"));
    return ComoPreparacao([&]() -> TXMLPreparadoFiscal {
        NotaFiscal& nota = ConferirXMLArmazenado(c, preparo, d, [&] {
            // With a card callback the rejection code is left to the caller;
            // PrepararCorrecaoCartao392 has already required 392.
            if (!cartao)
                ExigirRejeicaoDeTotais(d.CStat);
        });
        if (cartao)
            cartao(nota.NFe());
        else
            RevisarTotaisNFe(&nota.NFe(), total);
        // A check-only call stops after the changes were applied in memory, before signing. The
        // empty identifier and XML mean that the data could be applied, not that a correction
        // exists.
        if (somenteConferir)
            return {};
        // The emission date is kept here, so the rules of that date apply and not those of today.
        AssinarEValidar(nota, nota.NFe().Ide.dEmi);
        const TXMLPreparadoFiscal r{nota.NumID(), nota.XMLOriginal()};
        if (d.TipoEmissao == TipoEmissaoOffline)
            ValidarCorrecaoOffline(d.XMLPreparado, r.XML);
        ValidarIdentidade(r.XML, d);
        if (r.XML == d.XMLPreparado)
            Recusar(QStringLiteral("Nao ha alteracao de somatorio para registrar"));
        return r;
    });
}

TXMLPreparadoFiscal PrepararRegularizacaoData704(TKacNFe* componente, const TDocumentoFiscal& d, Currency total) {
    TKacNFe& c = Exigir(componente);
    // Checked before the component is touched. An offline print bars this route, since it gives
    // the NFC-e a new emission date.
    if (d.Estado != E::Rejeitado || d.CStat != 704 || d.Reconstruir || d.TipoEmissao != TipoEmissaoNormal ||
        !d.Protocolo.isEmpty() || !d.XMLAutorizado.isEmpty() || d.ImpressaoOfflineEm.isValid() ||
        d.Ambiente != c.Configuracoes().WebServices().AmbienteCodigo())
        Recusar(QStringLiteral("Regularizacao 704 exige NFC-e normal rejeitada e sem autorizacao"));
    // The new emission on the issuing state's clock, as the document writes it.
    const NFe::TTimeZoneConf& fuso = c.Configuracoes().WebServices().TimeZoneConf;
    const QString uf = c.Configuracoes().WebServices().UF();
    // Read once: the month test, the new emission date and the final check must all see the same
    // instant.
    const QDateTime agora = NFe::DataHoraAtualUF(fuso, uf);
    // The key carries the month of the original emission.
    if (NFe::NoRelogioUF(fuso, uf, d.Emissao).toString(QStringLiteral("yyMM")) !=
        agora.toString(QStringLiteral("yyMM")))
        Recusar(QStringLiteral("Mudanca de mes exige regularizacao especifica; venda e pagamento preservados"));
    TComponentePreparado preparo(c, TipoEmissaoNormal,
                                 QStringLiteral("Regularizacao exige componente sem multiplas notas"));
    ValidarIdentidade(d.XMLPreparado, d);
    NotaFiscal* nota = preparo.Carregar(d.XMLPreparado);
    if (!nota)
        Recusar(QStringLiteral("Exige XML original unico"));
    NFe::TNFe& nfe = nota->NFe();
    // Has to run before the date is replaced below, while the note still shows the emission that
    // was registered.
    if (Segundos(nfe.Ide.dEmi) != Segundos(d.Emissao))
        Recusar(QStringLiteral("Data original diverge do registro"));
    ConferirTotalEPagamentosNFe(&nfe, total);
    nfe.Ide.dEmi = agora;
    // No emission date is passed, so the present rules apply, in line with the new date.
    AssinarEValidar(*nota);
    if (!nota->VerificarAssinatura())
        Recusar(QStringLiteral("Assinatura invalida: ") + nota->ErroValidacao());
    const TXMLPreparadoFiscal r{nota->NumID(), nota->XMLOriginal()};
    (void)ConferirRegularizacaoData(d.XMLPreparado, r.XML, agora);
    // Confirms that the new date left the registered key, series and number as they were.
    ValidarIdentidade(r.XML, d);
    return r;
}

} // namespace Kestro::PDV::Fiscal::Correcoes
