// The closures behind "Resolver pendência" of the NFC-e maintenance window:
// the supervised corrections and legacy restorations of the central module.
#include "composition/ManutencaoNFCePDV.h"
#include "composition/ModuloPDV.h"
#include "foundation/startup/DtmConexao.h"
#include "nfce/corrections/RevisaoTributariaNFCe.h"

namespace Kestro::PDV::Composicao {

// The closures keep bare pointers to the module and the connection module, so both have to outlive
// the context. Members of the context not assigned here keep what they had. No closure catches an
// exception, so a refusal raised by the module reaches the window's code as it is.
void PreencherResolucaoManutencaoNFCe(Fiscal::Manutencao::TContextoTelaManutencaoNFCe& c, TDtmPDV& pdv,
                                      Infraestrutura::TDtmConexao& banco) {
    TDtmPDV* p = &pdv;
    Infraestrutura::TDtmConexao* b = &banco;
    using Fiscal::TCupomLegadoConsulta;
    c.ValidarSupervisorObrigatorio = [b] { return b->ValidarSupervisorObrigatorio(); };
    c.Resolucao.ExaminarTributacaoLegada = [p](const TCupomLegadoConsulta& cupom) {
        return p->ExaminarTributacaoLegada(cupom);
    };
    // Hands nothing back to the window, so a correction that could not be made can show only as an
    // exception.
    c.Resolucao.CorrigirTributacaoLegada = [p](const TCupomLegadoConsulta& cupom, const QString& motivo,
                                               const Fiscal::Correcoes::TRevisaoCFOPLegado& proposta) {
        p->CorrigirTributacaoLegada(cupom, motivo, proposta);
    };
    // What the window calls history is the module's journal; the next closure takes the XML from
    // files instead.
    c.Resolucao.RecuperarXMLDoHistorico = [p](const TCupomLegadoConsulta& cupom) {
        return p->RestaurarXMLDoJournal(cupom);
    };
    c.Resolucao.RecuperarXMLDeArquivos = [p](const TCupomLegadoConsulta& cupom) {
        return p->RestaurarXMLDeArquivos(cupom);
    };
    c.Resolucao.ImportarXMLCupom = [p](const TCupomLegadoConsulta& cupom, const QString& arquivo) {
        p->ImportarXMLCupomLegado(cupom, arquivo);
    };
    c.Resolucao.ConsultarSituacaoChave = [p](const QString& chave) { return p->ConsultarSituacaoChaveLegada(chave); };
    c.Resolucao.BuscarConciliacao = [p](const TCupomLegadoConsulta& cupom) { return p->BuscarConciliacaoCupom(cupom); };
    c.Resolucao.RegistrarConciliacao = [p](const TCupomLegadoConsulta& cupom, const Fiscal::TVinculoCupom& vinculo) {
        p->RegistrarConciliacaoCupom(cupom, vinculo);
    };
    // The register's NCM or CEST read on a connection of its own.
    c.DiagnosticarItemFiscal = [b](int rejeicao, const QString& mensagem, const QString& xml) {
        // The connection lives for one diagnosis and goes when the closure returns. The field
        // reader below captures it by reference, so it can be used only while
        // DiagnosticarItemRejeitado is running.
        BancoDados::TConexao conexao = b->CriarConexaoLocal();
        conexao.Abrir();
        return Fiscal::Correcoes::DiagnosticarItemRejeitado(
            rejeicao, mensagem, xml, [&conexao](int produto, const QString& campo, QString& valor) {
                return Fiscal::Correcoes::LerCampoFiscalProduto(conexao, produto, campo, valor);
            });
    };
    // The two flags and the supervisor's callback pass through unchanged. The callback arrives by
    // reference and belongs to the caller, so it has to stay valid until the module returns.
    c.Comercial.ProcessarComReassinatura = [p](const QString& venda, bool somenteConsulta, bool regularizar,
                                               const std::function<int(const Fiscal::TDocumentoFiscal&)>& autorizar) {
        return p->ProcessarNFCeManutencao(venda, somenteConsulta, regularizar, autorizar);
    };
    c.Comercial.ExaminarClassificacao = [p](const QString& venda) {
        return p->ExaminarClassificacaoNFCeComercial(venda);
    };
    c.Legada.RevisarTotais = [p](const TCupomLegadoConsulta& cupom, const std::function<void()>& aoGravar,
                                 const std::function<void()>& aoConfirmar) {
        p->RevisarTotaisCupomLegado(cupom, aoGravar, aoConfirmar);
    };
    // A legacy correction needs the document, terminal, emission time and key beside the request,
    // whereas the commercial correction further down is carried by the request alone.
    c.Legada.CorrigirTotais = [p](const Fiscal::Correcoes::TPedidoCorrecaoTotaisNFCe& pedido,
                                  const Fiscal::TDocumentoFiscal& documento, int terminal, const QDateTime& emissao,
                                  const QString& chave) {
        return p->CorrigirTotaisNFCeLegada(pedido, documento, terminal, emissao, chave);
    };
    c.Resolucao.ReassinarLegado = [p](const TCupomLegadoConsulta& cupom) { return p->ReassinarCupomLegado(cupom); };
    c.Comercial.CorrigirTotais = [p](const Fiscal::Correcoes::TPedidoCorrecaoTotaisNFCe& pedido) {
        return p->CorrigirTotaisNFCeComercial(pedido);
    };
    // Answers in two ways at once: the result of the examination is returned, and the evidence
    // text is written into the caller's string.
    c.Comercial.ExaminarPagamento392 = [p](const QString& venda, QString& evidencia) {
        return p->ExaminarPagamento392(venda, evidencia);
    };
}

} // namespace Kestro::PDV::Composicao
